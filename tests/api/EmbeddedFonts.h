// Font dictionaries of the test font programs, for pages built in tests.
#pragma once

#include <string>

#include "tests/document/PdfBuilder.h"
#include "tests/support/TestSupport.h"

namespace vpltest {

// A simple font dictionary (object Font) of the serif TrueType subset
// embedded uncompressed (objects Descriptor and File); its reference.
inline std::string EmbeddedTrueType(PdfBuilder& B, int Font, int Descriptor, int File) {
    const std::string Program = ReadFile(SourceDir() / "tests/data/fonts/SerifSubset.ttf");
    std::string Widths;
    for (int C = 32; C <= 126; ++C) Widths += C % 3 ? "520 " : "610 ";
    B.Obj(Font,
          "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+SerifSubset /FirstChar 32 "
          "/LastChar 126 /Widths [" +
              Widths + "] /Encoding /WinAnsiEncoding /FontDescriptor " +
              std::to_string(Descriptor) + " 0 R >>");
    B.Obj(Descriptor,
          "<< /Type /FontDescriptor /FontName /ABCDEF+SerifSubset /Flags 32 "
          "/FontBBox [-200 -250 1100 900] /ItalicAngle 0 /Ascent 890 /Descent -216 "
          "/CapHeight 660 /StemV 80 /FontFile2 " +
              std::to_string(File) + " 0 R >>");
    B.Obj(File, "<< /Length " + std::to_string(Program.size()) + " /Length1 " +
                    std::to_string(Program.size()) + " >>\nstream\n" + Program + "\nendstream");
    return std::to_string(Font) + " 0 R";
}

}  // namespace vpltest
