/*
 * Tests the text setup dialogue by feeding it typed answers from memory and capturing what it
 * prints. A number picks an output by its index, the number one past the list means no sound, and
 * a blank line or end of input cancels.
 */
#include "platform/sound/setup_dialogue.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace platform::sound;

int answer(const std::string& input, std::string* shown = nullptr) {
    std::FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    // fmemopen may refuse a zero-length buffer, so /dev/null stands in as input that is already at
    // its end.
    if (input.empty()) in = std::fopen("/dev/null", "r");
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    int choice = run_setup_dialogue({"Speakers", "Headphones"}, in, out);
    std::fclose(in);
    std::fclose(out);
    // The memstream buffer is only complete after fclose, and it must be copied before it is
    // freed.
    if (shown) *shown = text;
    std::free(text);
    return choice;
}

TEST(SetupDialogue, AnswersAndCancellations) {
    const struct {
        const char* input;
        int choice;
    } cases[] = {
        {"1\n", 0},
        {"2\n", 1},
        {" 2 \n", 1},
        {"3\n", setup_no_sound},
        {"\n", setup_cancelled},
        {"", setup_cancelled},     // end of input
        {"x\n0\n4\n2\n", 1},       // asked again until it makes sense
        {"junk", setup_cancelled}, // then the input ends
        {"2x\n\n", setup_cancelled},
        {"111111111111111111111111111111111111111111111111111111111111111111111111111\n1\n", 0},
    };
    // A number too long to fit is refused like any other bad answer, and the question is asked
    // again.
    for (const auto& c : cases)
        EXPECT_EQ(answer(c.input), c.choice) << c.input;
}

TEST(SetupDialogue, ListsTheOutputsAndNoSound) {
    std::string shown;
    answer("\n", &shown);
    EXPECT_NE(shown.find("1. Speakers\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("2. Headphones\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("3. No sound\n"), std::string::npos) << shown;
}

} // namespace
