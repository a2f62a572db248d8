// A page of a text as the show's viewer draws it, from an archive's own
// viewer picture and font: what a captured frame showing that page holds
// left of the arrows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "res/line_reader.h"
#include "res/memory_stream.h"
#include "res/resource_file.h"
#include "res/text_document.h"
#include "show/show_content.h"
#include "ui/text_viewer.h"

namespace e2e {

class ViewerPages {
  public:
    explicit ViewerPages(IRESFILE& archive) {
        std::unique_ptr<IFILE> font_stream(archive.open(entry::font));
        font_ = std::make_unique<Font>(*font_stream);
        std::unique_ptr<IFILE>(load_raw(viewer_, archive.open(entry::viewer_picture)));
    }

    // Page `page` (from 0) of the document: the viewer picture with its
    // lines drawn (the arrows left out).
    Bitmap page(const TextDocument& document, int page) const {
        Bitmap picture(320, 200);
        viewer_.blit_to(picture, 0, 0);
        draw_page_lines(document, picture, *font_, page * viewer_layout::lines_per_page);
        return picture;
    }
    // The same for a text given as its bytes.
    Bitmap page(const std::string& text, int page_number) const {
        TextDocument document(
            new LineReader(new IMEMFILE(text.data(), std::uint32_t(text.size()))));
        return page(document, page_number);
    }

  private:
    std::unique_ptr<Font> font_;
    Bitmap viewer_{320, 200};
};

} // namespace e2e
