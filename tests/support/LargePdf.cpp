#include "tests/support/LargePdf.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vpltest {

namespace {

// Object numbers: the catalog, the page-tree node, then three objects a
// page (its dictionary, its content stream, its image). The object streams
// and the cross-reference stream of the second form come after them.
constexpr int kCatalog = 1;
constexpr int kPagesNode = 2;
int PageObject(int Page) { return 3 + 3 * (Page - 1); }
int ContentObject(int Page) { return PageObject(Page) + 1; }
int ImageObject(int Page) { return PageObject(Page) + 2; }

// Page dictionaries held by one object stream.
constexpr int kPerObjectStream = 100;

class TFileOut {
public:
    explicit TFileOut(const std::filesystem::path& File)
        : F_(std::fopen(File.c_str(), "wb")), Name_(File.string()) {
        if (F_ == nullptr) throw std::runtime_error("cannot create " + Name_);
        std::setvbuf(F_, nullptr, _IOFBF, 1 << 20);
    }
    ~TFileOut() {
        if (F_ != nullptr) std::fclose(F_);
    }
    void Write(const void* Data, size_t Size) {
        if (std::fwrite(Data, 1, Size, F_) != Size) throw std::runtime_error("cannot write " + Name_);
        Pos_ += static_cast<int64_t>(Size);
    }
    void Write(const std::string& S) { Write(S.data(), S.size()); }
    int64_t Pos() const { return Pos_; }
    void Close() {
        const int Rc = std::fclose(F_);
        F_ = nullptr;
        if (Rc != 0) throw std::runtime_error("cannot write " + Name_);
    }

private:
    std::FILE* F_;
    std::string Name_;
    int64_t Pos_ = 0;
};

std::string Ref(int Num) { return std::to_string(Num) + " 0 R"; }

std::string CatalogBody() { return "<< /Type /Catalog /Pages " + Ref(kPagesNode) + " >>"; }

std::string PagesBody(int Pages) {
    std::string S = "<< /Type /Pages /Count " + std::to_string(Pages) + " /Kids [";
    for (int P = 1; P <= Pages; ++P) {
        if (P > 1) S += ' ';
        S += Ref(PageObject(P));
    }
    return S + "] >>";
}

std::string PageBody(int Page) {
    return "<< /Type /Page /Parent " + Ref(kPagesNode) +
           " /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 " + Ref(ImageObject(Page)) +
           " >> >> /Contents " + Ref(ContentObject(Page)) + " >>";
}

// splitmix64: fast, and its output does not compress.
struct TSamples {
    uint64_t State;
    uint64_t Next() {
        uint64_t Z = (State += 0x9E3779B97F4A7C15ull);
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
        return Z ^ (Z >> 31);
    }
};

void WriteStream(TFileOut& Out, int Num, const std::string& Dict, const void* Data, size_t Size) {
    Out.Write(std::to_string(Num) + " 0 obj\n" + Dict + "\nstream\n");
    Out.Write(Data, Size);
    Out.Write("\nendstream\nendobj\n");
}

void WriteObject(TFileOut& Out, int Num, const std::string& Body) {
    Out.Write(std::to_string(Num) + " 0 obj\n" + Body + "\nendobj\n");
}

// Where each object lives: type 1 at an offset, type 2 in an object stream
// at an index.
struct TEntry {
    int Type = 0;
    int64_t Field2 = 0;
    int Field3 = 0;
};

// Writes an object stream holding Objects (number, body) as object Num.
void WriteObjectStream(TFileOut& Out, int Num,
                       const std::vector<std::pair<int, std::string>>& Objects,
                       std::vector<TEntry>& Entries) {
    std::string Header, Body;
    for (size_t I = 0; I < Objects.size(); ++I) {
        Header += std::to_string(Objects[I].first) + " " + std::to_string(Body.size()) + " ";
        Body += Objects[I].second + "\n";
        Entries[Objects[I].first] = {2, Num, static_cast<int>(I)};
    }
    const std::string Data = Header + Body;
    Entries[Num] = {1, Out.Pos(), 0};
    WriteStream(Out, Num,
                "<< /Type /ObjStm /N " + std::to_string(Objects.size()) + " /First " +
                    std::to_string(Header.size()) + " /Length " + std::to_string(Data.size()) +
                    " >>",
                Data.data(), Data.size());
}

}  // namespace

void WriteLargePdf(const std::filesystem::path& File, int Pages, bool ObjectStreams) {
    if (Pages < 1) throw std::invalid_argument("a file needs a page");
    TFileOut Out(File);
    const int FirstExtra = PageObject(Pages + 1);
    const int ObjectStreamCount = ObjectStreams ? 1 + (Pages + kPerObjectStream - 1) / kPerObjectStream : 0;
    const int XRefStream = FirstExtra + ObjectStreamCount;
    const int Size = ObjectStreams ? XRefStream + 1 : FirstExtra;
    std::vector<TEntry> Entries(Size);

    Out.Write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    if (!ObjectStreams) {
        Entries[kCatalog] = {1, Out.Pos(), 0};
        WriteObject(Out, kCatalog, CatalogBody());
        Entries[kPagesNode] = {1, Out.Pos(), 0};
        WriteObject(Out, kPagesNode, PagesBody(Pages));
    }
    TSamples Rng{0x5EED0000ull};
    std::vector<uint64_t> Image(kLargePdfImageBytes / sizeof(uint64_t));
    for (int P = 1; P <= Pages; ++P) {
        if (!ObjectStreams) {
            Entries[PageObject(P)] = {1, Out.Pos(), 0};
            WriteObject(Out, PageObject(P), PageBody(P));
        }
        const std::string Content =
            "% page " + std::to_string(P) + "\nq 612 0 0 792 0 0 cm /Im0 Do Q\n";
        Entries[ContentObject(P)] = {1, Out.Pos(), 0};
        WriteStream(Out, ContentObject(P), "<< /Length " + std::to_string(Content.size()) + " >>",
                    Content.data(), Content.size());
        for (uint64_t& W : Image) W = Rng.Next();
        Entries[ImageObject(P)] = {1, Out.Pos(), 0};
        WriteStream(Out, ImageObject(P),
                    "<< /Type /XObject /Subtype /Image /Width 256 /Height 256 /ColorSpace "
                    "/DeviceGray /BitsPerComponent 8 /Length " +
                        std::to_string(kLargePdfImageBytes) + " >>",
                    Image.data(), kLargePdfImageBytes);
    }

    if (!ObjectStreams) {
        const int64_t XRef = Out.Pos();
        Out.Write("xref\n0 " + std::to_string(Size) + "\n0000000000 65535 f \n");
        char Line[32];
        for (int N = 1; N < Size; ++N) {
            std::snprintf(Line, sizeof Line, "%010lld 00000 n \n",
                          static_cast<long long>(Entries[N].Field2));
            Out.Write(Line, 20);
        }
        Out.Write("trailer\n<< /Size " + std::to_string(Size) + " /Root " + Ref(kCatalog) +
                  " >>\nstartxref\n" + std::to_string(XRef) + "\n%%EOF\n");
        Out.Close();
        return;
    }

    int Num = FirstExtra;
    WriteObjectStream(Out, Num++, {{kCatalog, CatalogBody()}, {kPagesNode, PagesBody(Pages)}},
                      Entries);
    for (int First = 1; First <= Pages; First += kPerObjectStream) {
        std::vector<std::pair<int, std::string>> Objects;
        for (int P = First; P < First + kPerObjectStream && P <= Pages; ++P)
            Objects.emplace_back(PageObject(P), PageBody(P));
        WriteObjectStream(Out, Num++, Objects, Entries);
    }
    // Field widths 1, 4 and 2 bytes, big-endian.
    const int64_t XRef = Out.Pos();
    Entries[XRefStream] = {1, XRef, 0};
    Entries[0] = {0, 0, 65535};
    std::string Rows;
    Rows.reserve(static_cast<size_t>(Size) * 7);
    for (const TEntry& E : Entries) {
        Rows += static_cast<char>(E.Type);
        for (int Shift = 24; Shift >= 0; Shift -= 8) Rows += static_cast<char>(E.Field2 >> Shift);
        Rows += static_cast<char>(E.Field3 >> 8);
        Rows += static_cast<char>(E.Field3);
    }
    WriteStream(Out, XRefStream,
                "<< /Type /XRef /Size " + std::to_string(Size) + " /W [1 4 2] /Root " +
                    Ref(kCatalog) + " /Length " + std::to_string(Rows.size()) + " >>",
                Rows.data(), Rows.size());
    Out.Write("startxref\n" + std::to_string(XRef) + "\n%%EOF\n");
    Out.Close();
}

}  // namespace vpltest
