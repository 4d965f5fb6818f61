// Files of the text, image and render tests of the direct-access document:
// three pages with text in a standard font (resources direct, indirect and
// inherited; one content stream or two; a crop box smaller than the media
// box), a page with no content, and a page showing one image.
#pragma once

#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "tests/direct/DAFiles.h"
#include "tests/support/ApiFaults.h"

namespace datest {

// Page 1: two lines in black and blue; page 2: two content streams, its
// resources by reference and a crop box; page 3: text with resources taken
// from the Pages node; page 4: no content.
inline std::vector<std::string> TextPageBodies() {
    return {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R 8 0 R 12 0 R] /Count 4 /MediaBox [0 0 612 792] "
        "/Resources 10 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 9 0 R >> >> /Contents 4 0 R >>",
        StreamBody("", "BT /F1 24 Tf 72 700 Td (Hello direct) Tj ET 0 0 1 rg BT /F1 12 Tf 72 600 "
                       "Td (blue words here) Tj ET"),
        "<< /Type /Page /Parent 2 0 R /Resources 10 0 R /CropBox [0 0 300 400] "
        "/Contents [6 0 R 7 0 R] >>",
        StreamBody("", "BT /F1 12 Tf 72 300 Td (second page) Tj ET"),
        StreamBody("", "BT /F1 12 Tf 72 200 Td (two streams) Tj ET"),
        "<< /Type /Page /Parent 2 0 R /Contents 11 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Font << /F1 9 0 R >> >>",
        StreamBody("", "BT /F1 18 Tf 100 500 Td (inherited resources) Tj ET"),
        "<< /Type /Page /Parent 2 0 R >>",
    };
}

inline std::string TextPages() { return ClassicFile(TextPageBodies()); }

// A file of ours encrypted by the direct-access handler with the owner
// password "0wner" and the user password "user" (every object keeps its
// number; the encryption dictionary comes last).
inline std::string Encrypted(const std::string& Plain, velmo::TSmartPDFEncryptionStrength Strength) {
    using namespace velmo;
    const std::string ID = "<00112233445566778899AABBCCDDEEFF>";
    const std::string WithID =
        Plain.substr(0, Plain.rfind("/Root 1 0 R")) + "/Root 1 0 R /ID [" + ID + " " + ID + "]" +
        Plain.substr(Plain.rfind("/Root 1 0 R") + 11);
    TPDFMemorySource Source(WithID);
    TSmartPDFReader Reader(Source);
    TSmartPDFInfo Info(Reader, u"");
    const int32_t Count = Reader.ObjectCount();
    TPDFDictionary* Enc = Info.Encrypt("0wner", "user", Strength, TSmartPDFPermissions::All(),
                                       TSmartPDFExtraPermissions::All(), Count + 1);
    if (!Enc) return {};
    std::vector<std::string> Bodies;
    TPDFStructure Scratch;
    for (int32_t N = 1; N <= Count; ++N) {
        TPDFObject* O = Reader.GetObject(N, &Scratch);
        Info.CryptObject(O, N, 0);
        Bodies.push_back(O->Output());
    }
    Bodies.push_back(Enc->Output());
    return ClassicFile(Bodies, {.TrailerExtra = " /Encrypt " + std::to_string(Count + 1) +
                                                " 0 R /ID [" + ID + " " + ID + "]"});
}

// One page showing a 2 x 2 RGB image over 200 x 100 points at (50, 60),
// turned by nothing.
inline std::string ImagePage() {
    const std::string Pixels("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    return ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /XObject << /Im1 5 0 "
        "R >> >> /Contents 4 0 R >>",
        StreamBody("", "q 200 0 0 100 50 60 cm /Im1 Do Q"),
        StreamBody("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                   "/BitsPerComponent 8",
                   Pixels),
    });
}

// The library object with a file opened in both modes: in memory (the
// page tree) and direct (a handle over a stream of the same bytes).
struct BothModes {
    velmo::TVelmoPDF Lib;
    velmo::TStringStream Stream;
    int32_t Handle = 0;
    explicit BothModes(const std::string& Bytes, const std::u16string& Password = u"")
        : Stream(Bytes) {
        vpltest::LoadString(Lib, Bytes, "the fixture", Password);
        Handle = Lib.DAOpenFromStream(Stream, Password);
        vpltest::ErrorCodeAfter(Lib, "DAOpenFromStream", "the fixture");
    }
    int32_t Page(int32_t N) { return Lib.DAFindPage(Handle, N); }
};

}  // namespace datest
