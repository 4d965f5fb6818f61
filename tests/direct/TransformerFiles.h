// Files of the transformer tests: objects under any numbers and generations
// with a classic table, incremental updates after them, and the same
// objects encrypted by the direct-access handler.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "tests/direct/DAFiles.h"

namespace datest {

struct NumberedObj {
    int Num = 0;
    std::string Body;
    int Gen = 0;
};

// The objects (ascending numbers) and a table of one subsection per run of
// numbers, the free head first; Free lists numbers to be given free
// entries. Trailer holds the trailer's entries; /Prev is added when Base
// is not empty, and the section is appended to Base.
inline std::string Section(const std::string& Base, const std::vector<NumberedObj>& Objs,
                           const std::string& Trailer, const std::vector<int>& Free = {}) {
    std::string s = Base.empty() ? std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") : Base;
    struct Row0 {
        int Num;
        int64_t Field;
        int Gen;
        char Type;
    };
    std::vector<Row0> rows;
    if (Base.empty()) rows.push_back({0, 0, 65535, 'f'});
    for (int f : Free) rows.push_back({f, 0, 1, 'f'});
    for (const NumberedObj& o : Objs) {
        rows.push_back({o.Num, static_cast<int64_t>(s.size()), o.Gen, 'n'});
        s += Obj(o.Num, o.Body, o.Gen);
    }
    std::sort(rows.begin(), rows.end(), [](const Row0& A, const Row0& B) { return A.Num < B.Num; });
    const int64_t xref = static_cast<int64_t>(s.size());
    s += "xref\n";
    for (size_t i = 0; i < rows.size();) {
        size_t j = i + 1;
        while (j < rows.size() && rows[j].Num == rows[j - 1].Num + 1) ++j;
        s += std::to_string(rows[i].Num) + " " + std::to_string(j - i) + "\n";
        for (size_t k = i; k < j; ++k) s += Row(rows[k].Field, rows[k].Gen, rows[k].Type);
        i = j;
    }
    std::string prev;
    if (!Base.empty()) {
        const size_t at = Base.rfind("startxref\n");
        prev = " /Prev " + Base.substr(at + 10, Base.find('\n', at + 10) - at - 10);
    }
    s += "trailer\n<< " + Trailer + prev + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return s;
}

// The objects enciphered under their own numbers and generations with the
// owner password "0wner" and the user password "user"; the encryption
// dictionary becomes object EncryptNum. Trailer gets /Encrypt and /ID.
inline std::string EncryptedSection(const std::vector<NumberedObj>& Objs,
                                    const std::string& Trailer,
                                    velmo::TSmartPDFEncryptionStrength Strength, int EncryptNum) {
    using namespace velmo;
    const std::string id = "<00112233445566778899AABBCCDDEEFF>";
    const std::string ids = " /ID [" + id + " " + id + "]";
    // A plain file of the same objects gives the handler its identifier.
    const std::string plain = Section("", Objs, Trailer + ids);
    TPDFMemorySource source(plain);
    TSmartPDFReader reader(source);
    TSmartPDFInfo info(reader, u"");
    TPDFDictionary* enc = info.Encrypt("0wner", "user", Strength, TSmartPDFPermissions::All(),
                                       TSmartPDFExtraPermissions::All(), EncryptNum);
    if (!enc) return {};
    std::vector<NumberedObj> out;
    TPDFStructure scratch;
    for (const NumberedObj& o : Objs) {
        TPDFObject* obj = reader.GetObject(o.Num, &scratch);
        info.CryptObject(obj, o.Num, o.Gen);
        out.push_back({o.Num, obj->Output(), o.Gen});
    }
    out.push_back({EncryptNum, enc->Output(), 0});
    return Section("", out, Trailer + ids + " /Encrypt " + std::to_string(EncryptNum) + " 0 R");
}

// A small file whose objects 3, 5,000,000 and 7,000,001 hold its page, the
// page's content and a dictionary the catalog refers to: numbering may
// leave gaps of millions.
inline std::string FarNumberedFile() {
    return Section("",
                   {{1, "<< /Type /Catalog /Pages 2 0 R /Far 7000001 0 R >>"},
                    {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                    {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5000000 0 R >>"},
                    {5000000, StreamBody("", "BT (far) Tj ET")},
                    {7000001, "<< /Kept true >>"}},
                   "/Size 7000002 /Root 1 0 R");
}

}  // namespace datest
