// Files of the file-link and library tests of the direct-access mode: a
// small plain file of three pages and the same file encrypted by our own
// handler, with or without an identifier in its trailer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "tests/direct/DAFiles.h"

namespace datest {

inline const std::string kLinkTitle = "Linked Title";
inline const std::string kFileID = "<00112233445566778899AABBCCDDEEFF>";

// Catalog, pages, information, three pages with one content stream each
// ("page one", "page two", "page three" in a text object).
inline std::vector<std::string> ThreePageBodies() {
    auto content = [](const std::string& Text) {
        return StreamBody("", "BT /F1 12 Tf 72 720 Td (" + Text + ") Tj ET");
    };
    return {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
            "<< /Title (" + kLinkTitle + ") /Producer (test) >>",
            "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
            content("page one"),
            "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
            content("page two"),
            "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>",
            content("page three")};
}

inline std::string PlainThreePages(bool WithID = true) {
    return ClassicFile(ThreePageBodies(),
                       {.TrailerExtra = " /Info 3 0 R" +
                                        (WithID ? " /ID [" + kFileID + " " + kFileID + "]" : "")});
}

// The three pages encrypted by the direct-access handler with the owner
// password "0wner" and the user password "user"; the encryption dictionary
// is object 10.
inline std::string EncryptedThreePages(velmo::TSmartPDFEncryptionStrength Strength, bool WithID) {
    using namespace velmo;
    const std::string plain = PlainThreePages(WithID);
    TPDFMemorySource source(plain);
    TSmartPDFReader reader(source);
    TSmartPDFInfo info(reader, u"");
    const int32_t count = reader.ObjectCount();
    TPDFDictionary* enc = info.Encrypt("0wner", "user", Strength, TSmartPDFPermissions::All(),
                                       TSmartPDFExtraPermissions::All(), count + 1);
    if (!enc) return {};
    std::vector<std::string> bodies;
    TPDFStructure scratch;
    for (int32_t n = 1; n <= count; ++n) {
        TPDFObject* o = reader.GetObject(n, &scratch);
        info.CryptObject(o, n, 0);
        bodies.push_back(o->Output());
    }
    bodies.push_back(enc->Output());
    return ClassicFile(
        bodies, {.TrailerExtra = " /Info 3 0 R /Encrypt " + std::to_string(count + 1) + " 0 R" +
                                 (WithID ? " /ID [" + kFileID + " " + kFileID + "]" : "")});
}

}  // namespace datest
