// The native rules that web/page.js keeps a copy of, for
// tests/web/page_rules.test.mjs: reads one question a line on standard
// input and answers each on a line of standard output.
//   names        the page's names of the named keys, space-separated
//   key NAME     the code the page's key NAME reaches the show as (0: none)
//   fit W H      the picture's rectangle in an area of W x H: X Y W H
#include <iostream>
#include <sstream>
#include <string>

#include "platform/services/key_table.h"
#include "platform/services/window_layout.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string question;
        in >> question;
        if (question == "names") {
            for (const platform::NamedKey& k : platform::named_keys)
                std::cout << k.page_name << ' ';
            std::cout << '\n';
        } else if (question == "key") {
            // The rest of the line after one space, as given (it may be a space).
            const std::string name = line.size() > 4 ? line.substr(4) : "";
            std::cout << platform::page_key_code(name.c_str()) << '\n';
        } else if (question == "fit") {
            int w = 0, h = 0;
            in >> w >> h;
            const platform::ViewRect r = platform::fit_four_by_three(w, h);
            std::cout << r.x << ' ' << r.y << ' ' << r.w << ' ' << r.h << '\n';
        } else {
            std::cerr << "page_rules: unknown question: " << line << '\n';
            return 2;
        }
    }
    return 0;
}
