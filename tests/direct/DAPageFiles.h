// A direct-access document opened on bytes built in a test, its changes
// saved as an update, and a ten-page tree three levels deep.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "tests/direct/DAFiles.h"
#include "tests/support/EngineServices.h"

namespace datest {

// The reader, information and document of one file, made in place (the
// reader reads the bytes where they are); -> reaches the document.
struct DAOpened {
    std::string Bytes;
    std::unique_ptr<velmo::TPDFMemorySource> Source;
    std::unique_ptr<velmo::TSmartPDFReader> ReaderP;
    std::unique_ptr<velmo::TSmartPDFInfo> InfoP;
    std::unique_ptr<velmo::TSmartPDFDocument> DocP;
    velmo::TSmartPDFReader* Reader = nullptr;
    velmo::TSmartPDFInfo* Info = nullptr;
    velmo::TSmartPDFDocument* Doc = nullptr;

    explicit DAOpened(std::string B, const std::u16string& Password = u"",
                      const velmo::TPDFEngineServices* Services = vpltest::EngineServices())
        : Bytes(std::move(B)) {
        Source = std::make_unique<velmo::TPDFMemorySource>(Bytes);
        ReaderP = std::make_unique<velmo::TSmartPDFReader>(*Source);
        InfoP = std::make_unique<velmo::TSmartPDFInfo>(*ReaderP, Password);
        DocP = std::make_unique<velmo::TSmartPDFDocument>(*ReaderP, Services);
        DocP->SetSmartInfo(InfoP.get());
        Reader = ReaderP.get();
        Info = InfoP.get();
        Doc = DocP.get();
    }
    DAOpened(const DAOpened&) = delete;
    DAOpened& operator=(const DAOpened&) = delete;
    velmo::TSmartPDFDocument* operator->() { return Doc; }
};

// The file with the document's changed objects appended as an update.
inline std::string Appended(DAOpened& O) {
    velmo::TMemoryStream s;
    velmo::TSmartPDFWriter w(s);
    velmo::TPDFDictionary* t = O.Doc->WriteNewObjects(w);
    const auto size = static_cast<int64_t>(O.Bytes.size());
    if (O.Reader->HasXRefStream())
        w.AddXRefStream(t, size, false, 0);
    else
        w.AddTrailer(t, size, false, 0);
    std::string update(static_cast<size_t>(s.Size()), '\0');
    s.SetPosition(0);
    s.ReadBuffer(update.data(), s.Size());
    return O.Bytes + update;
}

// Object numbers of the pages, found one after the other.
inline std::vector<int32_t> PageOrder(velmo::TSmartPDFDocument& D) {
    std::vector<int32_t> out;
    const int32_t n = D.PageCount();
    for (int32_t p = 1; p <= n && p <= 1000; ++p) {
        velmo::TPDFIndRef* r = D.FindPage(p);
        out.push_back(r ? r->ObjNum : 0);
    }
    return out;
}

// An object's text on one line, with single blanks and arrays as "[a b]".
inline std::string Flat(velmo::TPDFObject* O) {
    if (!O) return "<nil>";
    std::string t;
    for (char c : O->Output()) {
        if (c == '\r' || c == '\n') c = ' ';
        if (c == ' ' && (t.empty() || t.back() == ' ')) continue;
        t += c;
    }
    while (!t.empty() && t.back() == ' ') t.pop_back();
    // Arrays as "[a b]".
    for (size_t p; (p = t.find("[ ")) != std::string::npos;) t.erase(p + 1, 1);
    for (size_t p; (p = t.find(" ]")) != std::string::npos;) t.erase(p, 1);
    return t;
}

// The object as the file (with its updates) holds it.
inline std::string StoredText(DAOpened& O, int32_t Num) {
    velmo::TPDFStructure s;
    return Flat(O.Reader->GetObject(Num, &s));
}

// Ten pages, three levels deep:
//   2 (root, /MediaBox [0 0 500 700]) -> 3, 4
//   3 -> 5, page 3 (8), page 4 (9), page 5 (10);  5 -> page 1 (6), page 2 (7)
//   4 -> pages 6 to 10 (11 to 15)
// Page k is object 5 + k, its content stream "(page k) Tj" object 15 + k.
// 26 is the outline root, 27 the information dictionary (trailer /Info).
inline int32_t PageObj(int K) { return 5 + K; }
inline int32_t ContentObj(int K) { return 15 + K; }

inline std::vector<std::string> TreeBodies() {
    std::vector<std::string> b = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 26 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 10 /MediaBox [0 0 500 700] >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 8 0 R 9 0 R 10 0 R] /Count 5 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] /Count 5 >>",
        "<< /Type /Pages /Parent 3 0 R /Kids [6 0 R 7 0 R] /Count 2 >>",
    };
    for (int k = 1; k <= 10; ++k) {
        const int parent = k <= 2 ? 5 : k <= 5 ? 3 : 4;
        b.push_back("<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Contents " +
                    std::to_string(ContentObj(k)) + " 0 R >>");
    }
    for (int k = 1; k <= 10; ++k)
        b.push_back(StreamBody("", "(page " + std::to_string(k) + ") Tj"));
    b.push_back("<< /Type /Outlines /Count 0 >>");
    b.push_back("<< /Title (Tree) >>");
    return b;
}

inline std::string TreeFile(const std::vector<std::string>& Bodies = TreeBodies()) {
    return ClassicFile(Bodies, {.TrailerExtra = " /Info 27 0 R"});
}

}  // namespace datest
