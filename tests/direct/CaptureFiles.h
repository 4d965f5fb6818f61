// Files of the capture and merge-helper tests: a file whose objects are
// enciphered by our own handler, and reading objects back from a saved
// file, deciphered when it is encrypted.
#pragma once

#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/DAPageFiles.h"

namespace datest {

inline const std::string kCapFileID = "<0123456789ABCDEF0123456789ABCDEF>";

// The objects (numbered from 1, object 1 the catalog) enciphered for the
// user password "user" (owner "0wner"); the encryption dictionary follows
// them.
inline std::string EncipheredFile(const std::vector<std::string>& Bodies,
                                  velmo::TSmartPDFEncryptionStrength Strength = velmo::ss128Bit) {
    using namespace velmo;
    const std::string plain =
        ClassicFile(Bodies, {.TrailerExtra = " /ID [" + kCapFileID + " " + kCapFileID + "]"});
    TPDFMemorySource source(plain);
    TSmartPDFReader reader(source);
    TSmartPDFInfo info(reader, u"");
    const auto count = static_cast<int32_t>(Bodies.size());
    TPDFDictionary* enc = info.Encrypt("0wner", "user", Strength, TSmartPDFPermissions::All(),
                                       TSmartPDFExtraPermissions::All(), count + 1);
    if (!enc) return {};
    std::vector<std::string> out;
    TPDFStructure scratch;
    for (int32_t n = 1; n <= count; ++n) {
        TPDFObject* o = reader.GetObject(n, &scratch);
        info.CryptObject(o, n, 0);
        out.push_back(o->Output());
    }
    out.push_back(enc->Output());
    return ClassicFile(out, {.TrailerExtra = " /Encrypt " + std::to_string(count + 1) +
                                             " 0 R /ID [" + kCapFileID + " " + kCapFileID + "]"});
}

// The same for a file with a cross-reference stream: the direct items are
// enciphered (an object stream's data with them), the items inside object
// streams travel in them. The encryption dictionary is numbered EncNum.
inline std::string EncipheredStreamFile(const std::vector<Item>& Items, int32_t EncNum) {
    using namespace velmo;
    const std::string extra = " /ID [" + kCapFileID + " " + kCapFileID + "]";
    const std::string plain = XRefStreamFile(Items, "", extra);
    TPDFMemorySource source(plain);
    TSmartPDFReader reader(source);
    TSmartPDFInfo info(reader, u"");
    TPDFDictionary* enc = info.Encrypt("0wner", "user", ss128Bit, TSmartPDFPermissions::All(),
                                       TSmartPDFExtraPermissions::All(), EncNum);
    if (!enc) return {};
    std::vector<Item> out;
    TPDFStructure scratch;
    for (const Item& it : Items) {
        if (it.Stream) {
            out.push_back(it);
            continue;
        }
        TPDFObject* o = reader.GetObject(it.Num, &scratch);
        info.CryptObject(o, it.Num, 0);
        out.push_back({it.Num, o->Output()});
    }
    out.push_back({EncNum, enc->Output()});
    return XRefStreamFile(out, "", extra + " /Encrypt " + std::to_string(EncNum) + " 0 R");
}

// Object Num of an opened file parsed into S, deciphered when the file is
// encrypted.
inline velmo::TPDFObject* PlainObject(DAOpened& O, int32_t Num, velmo::TPDFStructure& S) {
    velmo::TPDFObject* o = O.Reader->GetObject(Num, &S);
    if (o && O.Info->Encrypted() == velmo::spEncrypted) O.Info->DecryptObject(o, Num, 0);
    return o;
}

inline std::string PlainText(DAOpened& O, int32_t Num) {
    velmo::TPDFStructure s;
    return Flat(PlainObject(O, Num, s));
}

// The decoded data of stream Num; "<no stream>" when it is none.
inline std::string StreamData(DAOpened& O, int32_t Num) {
    velmo::TPDFStructure s;
    auto* st = velmo::ObjAs<velmo::TPDFStream>(PlainObject(O, Num, s));
    return st ? st->GetDecodedStream() : std::string("<no stream>");
}

}  // namespace datest
