// One direct-access operation on a file, in a process of its own, through
// the public library class: bench/direct_access.sh times it against the
// peer, and the memory test measures its peak resident size as the file
// grows.
//   bench_direct_access count <in.pdf>
//     opens the file for reading and prints its page count
//   bench_direct_access pages <in.pdf>
//     opens it, finds every page in order and reads its width and height
//   bench_direct_access save <in.pdf> <out.pdf>
//     opens it for reading and writes it whole to out.pdf (DASaveAsFile)
//   bench_direct_access append <in.pdf>
//     opens it, adds three new pages and appends them as an update
//   bench_direct_access load <in.pdf>
//     loads the whole file into memory (LoadFromFile) and prints its page
//     count: the in-memory road, for comparison
//   bench_direct_access make <out.pdf> <pages> [objstm]
//     writes a large file of that many 64 KB image pages (the tests' large
//     file, with object streams when asked)
//   bench_direct_access linearize|transform1|transform2 <in.pdf> <out.pdf>
//     LinearizeFile, or TransformFile of type 1 or 2
//   bench_direct_access extract <in.pdf> <out.pdf>
//     ExtractFilePagesEx of every other page (1, 3, 5, ...)
//   bench_direct_access merge <in.pdf> <out.pdf>
//     MergeFileListFast of two copies of the file
//   bench_direct_access capture <in.pdf> <out.pdf>
//     captures every other page from the third on, draws each onto the
//     first page, and writes the file whole (DASaveAsFile)
//   bench_direct_access render <in.pdf> <out.png>
//     renders the last page as PNG at 72 dots per inch
//   bench_direct_access text <in.pdf>
//     extracts the text of every page (option 8)
//   bench_direct_access encrypt <in.pdf> <out.pdf>
//     EncryptFile with 256-bit AES, the owner password "owner" and no user
//     password
//   bench_direct_access decrypt <in.pdf> <out.pdf>
//     DecryptFile with the empty password (a file encrypt wrote)
//   bench_direct_access sign <in.pdf> <out.pdf> <key.pfx> <password>
//     SignFile into a new field with the key of the PFX file
// The operations that write a file print the page count of what they
// wrote (read back by direct access).
// Each prints what it found and exits 0, or prints the failure and exits 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "core/Unicode.h"
#include "platform/files/WideFile.h"
#include "tests/support/LargePdf.h"

namespace {

using velmo::TVelmoPDFImpl;

std::u16string Name(const char* File) { return velmo::FileSystemNameToWide(File); }

int Fail(const char* What, TVelmoPDFImpl& L) {
    std::fprintf(stderr, "%s failed (error %d)\n", What, L.LastErrorCode());
    return 1;
}

int Count(const char* In) {
    TVelmoPDFImpl L;
    const int32_t H = L.DAOpenFileReadOnly(Name(In), u"");
    if (H == 0) return Fail("open", L);
    std::printf("%d pages\n", L.DAGetPageCount(H));
    return 0;
}

int Pages(const char* In) {
    TVelmoPDFImpl L;
    const int32_t H = L.DAOpenFileReadOnly(Name(In), u"");
    if (H == 0) return Fail("open", L);
    const int32_t Count = L.DAGetPageCount(H);
    double Area = 0;
    for (int32_t P = 1; P <= Count; ++P) {
        const int32_t Ref = L.DAFindPage(H, P);
        if (Ref == 0) {
            std::fprintf(stderr, "page %d not found\n", P);
            return 1;
        }
        Area += L.DAGetPageWidth(H, Ref) * L.DAGetPageHeight(H, Ref);
    }
    std::printf("%d pages, %.0f square points\n", Count, Area);
    return 0;
}

int Save(const char* In, const char* Out) {
    TVelmoPDFImpl L;
    const int32_t H = L.DAOpenFileReadOnly(Name(In), u"");
    if (H == 0) return Fail("open", L);
    const int32_t Count = L.DAGetPageCount(H);
    if (L.DASaveAsFile(H, Name(Out)) != 1) return Fail("save", L);
    std::printf("%d pages saved\n", Count);
    return 0;
}

int Append(const char* In) {
    TVelmoPDFImpl L;
    const int32_t H = L.DAOpenFile(Name(In), u"");
    if (H == 0) return Fail("open", L);
    for (int I = 0; I < 3; ++I)
        if (L.DANewPage(H) == 0) return Fail("new page", L);
    const int32_t Count = L.DAGetPageCount(H);
    const int32_t R = L.DAAppendFile(H);
    if (R != 1) {
        std::fprintf(stderr, "append answered %d\n", R);
        return 1;
    }
    std::printf("%d pages after the update\n", Count);
    return 0;
}

int Load(const char* In) {
    TVelmoPDFImpl L;
    if (L.LoadFromFile(Name(In), u"") != 1) return Fail("load", L);
    std::printf("%d pages\n", L.PageCount());
    return 0;
}

// The page count of a file written, read back; -1 when it does not open.
int32_t WrittenPages(const char* Out) {
    TVelmoPDFImpl L;
    const int32_t H = L.DAOpenFileReadOnly(Name(Out), u"");
    return H ? L.DAGetPageCount(H) : -1;
}

int Written(const char* What, const char* Out) {
    const int32_t Pages = WrittenPages(Out);
    if (Pages < 0) {
        std::fprintf(stderr, "%s wrote no readable file\n", What);
        return 1;
    }
    std::printf("%d pages written\n", Pages);
    return 0;
}

int Linearize(const char* In, const char* Out) {
    TVelmoPDFImpl L;
    const int32_t R = L.LinearizeFile(Name(In), u"", Name(Out), 0);
    if (R != 1) {
        std::fprintf(stderr, "linearize answered %d\n", R);
        return 1;
    }
    return Written("linearize", Out);
}

int Transform(const char* In, const char* Out, int32_t Type) {
    TVelmoPDFImpl L;
    const int32_t R = L.TransformFile(Name(In), u"", Name(Out), Type, 0);
    if (R != 1) {
        std::fprintf(stderr, "transform answered %d\n", R);
        return 1;
    }
    return Written("transform", Out);
}

int Extract(const char* In, const char* Out) {
    TVelmoPDFImpl L;
    int32_t Count = 0;
    {
        const int32_t H = L.DAOpenFileReadOnly(Name(In), u"");
        if (H == 0) return Fail("open", L);
        Count = L.DAGetPageCount(H);
        L.DACloseFile(H);
    }
    std::u16string Range;
    for (int32_t P = 1; P <= Count; P += 2) {
        if (!Range.empty()) Range += u',';
        for (char C : std::to_string(P)) Range += static_cast<char16_t>(C);
    }
    if (L.ExtractFilePagesEx(Name(In), u"", Name(Out), Range, 0) != 1) return Fail("extract", L);
    return Written("extract", Out);
}

int Merge(const char* In, const char* Out) {
    TVelmoPDFImpl L;
    L.AddToFileList(u"bench", Name(In));
    L.AddToFileList(u"bench", Name(In));
    const int32_t R = L.MergeFileListFast(u"bench", Name(Out));
    if (R != 2) {
        std::fprintf(stderr, "merge answered %d\n", R);
        return 1;
    }
    return Written("merge", Out);
}

int Capture(const char* In, const char* Out) {
    TVelmoPDFImpl L;
    const int32_t H = L.DAOpenFileReadOnly(Name(In), u"");
    if (H == 0) return Fail("open", L);
    const int32_t Count = L.DAGetPageCount(H);
    const int32_t First = L.DAFindPage(H, 1);
    // The captured pages are taken by reference first: capturing may take a
    // page out of the tree.
    std::vector<int32_t> Pages;
    for (int32_t P = 3; P <= Count; P += 2) Pages.push_back(L.DAFindPage(H, P));
    int32_t I = 0;
    for (int32_t Page : Pages) {
        const int32_t C = L.DACapturePage(H, Page);
        if (C == 0) return Fail("capture", L);
        // A grid of small copies over the first page.
        const double X = (I % 20) * 30.0, Y = (I / 20 % 26) * 30.0;
        if (L.DADrawCapturedPage(H, C, First, X, Y, 28, 28) != 1) return Fail("draw", L);
        ++I;
    }
    if (L.DASaveAsFile(H, Name(Out)) != 1) return Fail("save", L);
    return Written("capture", Out);
}

int Render(const char* In, const char* Out) {
    TVelmoPDFImpl L;
    const int32_t H = L.DAOpenFileReadOnly(Name(In), u"");
    if (H == 0) return Fail("open", L);
    const int32_t Count = L.DAGetPageCount(H);
    if (L.DARenderPageToFile(H, L.DAFindPage(H, Count), 5, 72, Name(Out)) != 1)
        return Fail("render", L);
    std::FILE* F = std::fopen(Out, "rb");
    char Sig[8] = {};
    const bool Png = F && std::fread(Sig, 1, 8, F) == 8 && std::memcmp(Sig, "\x89PNG", 4) == 0;
    if (F) std::fclose(F);
    if (!Png) {
        std::fprintf(stderr, "render wrote no PNG image (%s)\n", L.FLastRenderError.c_str());
        return 1;
    }
    std::printf("%d pages, the last rendered\n", Count);
    return 0;
}

int Text(const char* In) {
    TVelmoPDFImpl L;
    const int32_t H = L.DAOpenFileReadOnly(Name(In), u"");
    if (H == 0) return Fail("open", L);
    const int32_t Count = L.DAGetPageCount(H);
    size_t Chars = 0;
    for (int32_t P = 1; P <= Count; ++P) {
        const int32_t Ref = L.DAFindPage(H, P);
        if (Ref == 0) {
            std::fprintf(stderr, "page %d not found\n", P);
            return 1;
        }
        Chars += L.DAExtractPageText(H, Ref, 8).size();
    }
    std::printf("%d pages, %zu characters of text\n", Count, Chars);
    return 0;
}

int Encrypt(const char* In, const char* Out) {
    TVelmoPDFImpl L;
    const int32_t Permissions = L.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1);
    if (L.EncryptFile(Name(In), Name(Out), u"owner", u"", 3, Permissions) != 1)
        return Fail("encrypt", L);
    return Written("encrypt", Out);
}

int Decrypt(const char* In, const char* Out) {
    TVelmoPDFImpl L;
    if (L.DecryptFile(Name(In), Name(Out), u"") != 1) return Fail("decrypt", L);
    return Written("decrypt", Out);
}

int Sign(const char* In, const char* Out, const char* Pfx, const char* Password) {
    TVelmoPDFImpl L;
    const int32_t R = L.SignFile(Name(In), u"", u"Signature", Name(Out), Name(Pfx),
                                 velmo::UTF8ToWide(Password), u"", u"", u"");
    if (R != 1) {
        std::fprintf(stderr, "sign answered %d\n", R);
        return 1;
    }
    return Written("sign", Out);
}

int Make(const char* Out, const char* Pages, bool ObjectStreams) {
    try {
        vpltest::WriteLargePdf(Out, std::atoi(Pages), ObjectStreams);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "count") == 0) return Count(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "pages") == 0) return Pages(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "save") == 0) return Save(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "append") == 0) return Append(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "load") == 0) return Load(argv[2]);
    if (argc == 4) {
        const std::string Op = argv[1];
        if (Op == "linearize") return Linearize(argv[2], argv[3]);
        if (Op == "transform1") return Transform(argv[2], argv[3], 1);
        if (Op == "transform2") return Transform(argv[2], argv[3], 2);
        if (Op == "extract") return Extract(argv[2], argv[3]);
        if (Op == "merge") return Merge(argv[2], argv[3]);
        if (Op == "capture") return Capture(argv[2], argv[3]);
        if (Op == "render") return Render(argv[2], argv[3]);
        if (Op == "encrypt") return Encrypt(argv[2], argv[3]);
        if (Op == "decrypt") return Decrypt(argv[2], argv[3]);
    }
    if (argc == 6 && std::strcmp(argv[1], "sign") == 0)
        return Sign(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 3 && std::strcmp(argv[1], "text") == 0) return Text(argv[2]);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "make") == 0)
        return Make(argv[2], argv[3], argc == 5 && std::strcmp(argv[4], "objstm") == 0);
    std::fprintf(stderr,
                 "usage: bench_direct_access count|pages|append|load|text <in.pdf> | "
                 "save|linearize|transform1|transform2|extract|merge|capture|render|encrypt|"
                 "decrypt <in.pdf> <out> | sign <in.pdf> <out.pdf> <key.pfx> <password> | "
                 "make <out.pdf> <pages> [objstm]\n");
    return 2;
}
