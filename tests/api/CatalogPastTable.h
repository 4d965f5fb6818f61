// A damaged file whose trailer names a catalog that stands in the file
// past the end of its cross-reference data (which lists objects 1 to 12;
// the trailer names 14), with one page showing Text. With Lost, the data
// is a cross-reference stream that lists objects 6 and 9 in an object
// stream whose data does not decode: the file holds them, and nothing of
// them can be read. Readers that find objects by a scan open it with its
// page; readers that trust the table find no catalog.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vpltest {

inline std::string CatalogPastTable(const std::string& Text, bool Lost) {
    const std::string content = "BT /F1 24 Tf 72 700 Td (" + Text + ") Tj ET";
    std::vector<std::string> bodies = {
        "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
        ">> >> /Contents 3 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    for (int n = 5; n <= 12; ++n) bodies.push_back("<< /Filler " + std::to_string(n) + " >>");
    const std::string junk = "these bytes are no deflated data";
    if (Lost) {
        bodies[5] = bodies[8] = "";  // 6 and 9 live in object stream 11
        bodies[10] = "<< /Type /ObjStm /N 2 /First 8 /Filter /FlateDecode /Length " +
                     std::to_string(junk.size()) + " >>\nstream\n" + junk + "\nendstream";
        bodies[11] = "";  // the cross-reference stream, written last
    }
    std::string pdf = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets(13, 0);
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (bodies[i].empty()) continue;
        offsets[i + 1] = pdf.size();
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    pdf += "14 0 obj\n<< /Type /Catalog /Pages 1 0 R >>\nendobj\n";
    const size_t xref = pdf.size();
    if (!Lost) {
        pdf += "xref\n0 13\n0000000000 65535 f \n";
        for (size_t n = 1; n <= 12; ++n) {
            char row[24];
            std::snprintf(row, sizeof row, "%010zu 00000 n \n", offsets[n]);
            pdf += row;
        }
        pdf += "trailer\n<< /Size 13 /Root 14 0 R >>\n";
    } else {
        offsets[12] = xref;
        std::string rows;
        auto row = [&rows](int Type, size_t Field, int Index) {
            rows += static_cast<char>(Type);
            for (int k = 3; k >= 0; --k) rows += static_cast<char>((Field >> (8 * k)) & 0xFF);
            rows += static_cast<char>(Index);
        };
        row(0, 0, 255);
        for (size_t n = 1; n <= 12; ++n) {
            if (n == 6 || n == 9)
                row(2, 11, n == 6 ? 0 : 1);
            else
                row(1, offsets[n], 0);
        }
        pdf += "12 0 obj\n<< /Type /XRef /Size 13 /W [1 4 1] /Root 14 0 R /Length " +
               std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
    }
    pdf += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace vpltest
