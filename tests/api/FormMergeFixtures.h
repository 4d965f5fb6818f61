// Small files with forms for the file-merge tests.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/direct/DAFiles.h"
#include "tests/support/TestSupport.h"

namespace vpltest {

// A one-page file with a form of one text field: the field Name holds
// Value and shows it in the form font its /DA names, from the fonts of the
// form's /DR (each entry a name and a base font); no appearance stream, so
// a reader builds the field's look from /DA and /DR.
inline std::string FormFile(const std::string& Name, const std::string& Value,
                            const std::string& DAFont,
                            const std::vector<std::pair<std::string, std::string>>& Fonts) {
    std::string fontDict;
    std::vector<std::string> fontBodies;
    for (const auto& [key, base] : Fonts) {
        fontDict += " /" + key + " " + std::to_string(6 + fontBodies.size()) + " 0 R";
        fontBodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /" + base +
                             (base == "ZapfDingbats" ? "" : " /Encoding /WinAnsiEncoding") + " >>");
    }
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + Name + ") /V (" + Value + ") /DA (/" +
            DAFont + " 12 Tf 0 g) /F 4 /Rect [72 600 272 620] /P 3 0 R >>",
        "<< /Fields [4 0 R] /NeedAppearances true /DR << /Font <<" + fontDict + " >> >> >>",
    };
    bodies.insert(bodies.end(), fontBodies.begin(), fontBodies.end());
    return datest::ClassicFile(bodies);
}

// The two files a merge of forms is tried on, as first.pdf and second.pdf in
// Dir: the first file's form fonts hold only F1 (Times-Roman), while the
// second file's field shows its date in /Helv, which only its own form's
// fonts hold, beside /ZaDb.
inline void WriteTwoFormFiles(const std::filesystem::path& Dir) {
    WriteFile(Dir / "first.pdf", FormFile("name", "Alice", "F1", {{"F1", "Times-Roman"}}));
    WriteFile(Dir / "second.pdf", FormFile("date", "2024-05-17", "Helv",
                                           {{"Helv", "Helvetica"}, {"ZaDb", "ZapfDingbats"}}));
}

}  // namespace vpltest
