// Small files whose page tree holds one dictionary (object 3) that a damaged
// writer left half page, half node, with the pages every reader of the file
// must find in it, in order.
#pragma once

#include <string>
#include <vector>

#include "tests/document/PdfBuilder.h"

namespace vpltest {

struct StrayTreeCase {
    std::string Name;
    std::string File;                // the whole file
    std::vector<std::string> Pages;  // each page's content, in page order
};

// Root 2 lists 3, page 4 (B) and node 6 with pages 5 (C) and 7 (D); object 3
// is the case's, object 8 a page (A) it may list. The root counts three: as
// many as it lists. Every page shows its letter in font 9.
inline std::vector<StrayTreeCase> StrayTreeCases() {
    const std::string res = " /Resources << /Font << /F1 9 0 R >> >>";
    const std::string drawnA = "/Parent 2 0 R /MediaBox [0 0 612 792] /Contents 13 0 R" + res;
    const std::vector<std::string> abcd{"BT /F1 12 Tf 72 700 Td (A) Tj ET",
                                        "BT /F1 12 Tf 72 700 Td (B) Tj ET",
                                        "BT /F1 12 Tf 72 700 Td (C) Tj ET",
                                        "BT /F1 12 Tf 72 700 Td (D) Tj ET"};
    const std::vector<std::string> bcd(abcd.begin() + 1, abcd.end());
    // A /Kids longer than a page's stray entry is taken for a node's list.
    std::string nulls;
    for (int i = 0; i < 40; ++i) nulls += "null ";
    struct Case {
        const char* Name;
        std::string Third;
        std::vector<std::string> Pages;
    };
    const Case cases[] = {
        {"no /Type, /Kids a name", "<< " + drawnA + " /Kids /Page >>", abcd},
        {"a page with /Kids a name", "<< /Type /Page " + drawnA + " /Kids /Page >>", abcd},
        {"a page with /Kids null", "<< /Type /Page " + drawnA + " /Kids null >>", abcd},
        {"a page with empty /Kids", "<< /Type /Page " + drawnA + " /Kids [] >>", abcd},
        {"no /Type, empty /Kids", "<< " + drawnA + " /Kids [] >>", abcd},
        {"a page listing itself", "<< /Type /Page " + drawnA + " /Kids [3 0 R] >>", abcd},
        {"no /Type, listing itself", "<< " + drawnA + " /Kids [3 0 R /X] >>", abcd},
        {"a page listing a page", "<< /Type /Page " + drawnA + " /Kids [8 0 R] /Count 1 >>",
         abcd},
        {"a page naming a page", "<< /Type /Page " + drawnA + " /Kids 8 0 R >>", abcd},
        {"a page with /Count", "<< /Type /Page " + drawnA + " /Count 5 >>", abcd},
        {"a page with /Count 0", "<< /Type /Page " + drawnA + " /Count 0 >>", abcd},
        {"a node without /Type", "<< /Parent 2 0 R /Kids [8 0 R] /Count 1 >>", abcd},
        {"a node named /Page, without contents",
         "<< /Type /Page /Parent 2 0 R /Kids [8 0 R] /Count 1 >>", abcd},
        {"a node with another /Type", "<< /Type /Pagez /Parent 2 0 R /Kids [8 0 R] >>", abcd},
        {"no /Type, with contents and a long /Kids", "<< " + drawnA + " /Kids [" + nulls + "] >>",
         bcd},
        {"a node holding no page", "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 0 >>", bcd},
        {"a node listing itself", "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>",
         bcd},
        {"a node with contents, holding no page",
         "<< /Type /Pages " + drawnA + " /Kids [] /Count 0 >>", bcd},
    };
    auto page = [&res](int Parent, int Contents) {
        return "<< /Type /Page /Parent " + std::to_string(Parent) +
               " 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(Contents) + " 0 R" +
               res + " >>";
    };
    std::vector<StrayTreeCase> out;
    for (const Case& c : cases) {
        PdfBuilder b;
        b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R] /Count 3 >>");
        b.Obj(3, c.Third).Obj(4, page(2, 14)).Obj(5, page(6, 15));
        b.Obj(6, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 7 0 R] /Count 2 >>");
        b.Obj(7, page(6, 16)).Obj(8, page(3, 13));
        b.Obj(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        for (int i = 0; i < 4; ++i) b.Stream(13 + i, "", abcd[static_cast<size_t>(i)]);
        b.StartXRef(b.Table("/Root 1 0 R"));
        out.push_back({c.Name, b.data, c.Pages});
    }
    return out;
}

}  // namespace vpltest
