// PDF bytes through the signing document: a signature field added, its
// bounds, flags, value and an appearance image set, the field read back,
// then the update appended to memory and the pass-through patch applied. A
// file that was signed keeps its old bytes as a prefix and reopens in the
// reader, with the byte range of the signer written into its value
// dictionary.
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Objects.h"
#include "core/StringList.h"
#include "core/Structure.h"
#include "direct/SignDocument.h"
#include "direct/Signer.h"
#include "direct/SmartDocument.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// A 1 x 1 24-bit BMP file.
const std::string kImage = std::string(
    "BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0"
    "\0\0\0\0\x04\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0"
    "\x10\x20\x30\0",
    58);

void SignDocument(std::string_view Data) {
    const std::string input(Data);
    {
        // The field calls of the document, read back before anything is
        // written.
        TVelmoPDFSignDoc doc;
        if (!doc.OpenString(input, u"")) return;
        doc.HasSignatureField(u"Fuzz");
        const int32_t n = doc.AddSignatureField(u"Fuzz", 1);
        doc.SetSignatureBounds(u"Fuzz", 10, 100, 80, 40);
        doc.SetSignatureFlags(3);
        doc.SetSignatureValue(u"Fuzz",
                              "<< /Type /Sig /Contents <0000> /ByteRange [<00>] /M (x) >>");
        doc.SetSignatureImage(u"Fuzz", kImage, 0);
        if (n > 0 && !doc.HasSignatureField(u"Fuzz")) std::abort();
        for (int32_t key : {0, 1, 2, 3, 11, 12, 13, 14}) doc.GetSignatureValue(u"Fuzz", key);
        TVelmoPDFStringList list;
        doc.Document()->GetSignatures(list);
        TMemoryStream out;
        if (!doc.AppendToStream(&out)) std::abort();
        if (out.Bytes().compare(0, input.size(), input) != 0) std::abort();
    }

    TVelmoPDFSigner signer;
    if (signer.OpenPDFString(input, u"") != srOkay) return;
    signer.SetPassthrough(16);
    signer.SelectField(u"Fuzz", 1);
    signer.SetSignatureProperty(spReason, "fuzz");
    signer.SetSignatureBounds(0, 50, 50, 50);
    TMemoryStream out;
    if (!signer.AppendToStream(&out)) std::abort();
    if (!signer.ApplySignature()) return;
    const std::string& bytes = out.Bytes();
    if (bytes.compare(0, input.size(), input) != 0) std::abort();
    const int64_t a = signer.GetByteRange(1), b = signer.GetByteRange(2);
    if (a < static_cast<int64_t>(input.size()) || b <= a ||
        b + signer.GetByteRange(3) != static_cast<int64_t>(bytes.size()))
        std::abort();

    TPDFMemorySource source(bytes);
    TSmartPDFReader reader(source);
    if (reader.ErrorCode() != ecNone) std::abort();
    for (int32_t n = 1; n <= reader.ObjectCount() && n < 2000; ++n) reader.GetCachedObject(n);
}

}  // namespace

VPL_FUZZ_TARGET(sign_document, SignDocument);

}  // namespace velmo::fuzz
