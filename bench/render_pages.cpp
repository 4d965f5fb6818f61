// Renders pages of one PDF file to PNG files with the engine's page renderer,
// the way a page-to-PNG render of the page tree does: one renderer over the
// page tree's render fonts, a bitmap render per page, the PNG writer at the
// resolution. bench/render_pages.sh times it against mutool draw.
//   bench_render_pages <file.pdf> <first page> <last page> <dpi> <output folder>
//   bench_render_pages <file.pdf> <page,page,...> <dpi> <output folder>
// writes <output folder>/p<page, 4 digits>.png (.ppm, uncompressed, with
// VPL_RENDER_RAW=1; .bmp with VPL_RENDER_RAW=bmp, written by the public
// class's RenderDocumentToFile, one call for a range of pages, as a user
// asks for uncompressed page images); exits 0 when every page
// rendered cleanly, 1 when a page reported an error, 2 when the file does
// not load or the arguments are wrong.
//   bench_render_pages --page-kinds <file.pdf>
// prints the kinds of pages 1-3 as the page-render tests select them
// ("text <n>", "vector <n>"; tests/support/PageKinds.h) and exits 0, or 2
// when the file does not load.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "api/EngineServices.h"
#include "content/Image.h"
#include "core/PNG.h"
#include "document/Document.h"
#include "document/PageServices.h"
#include "document/PageTree.h"
#include "fonts/Type1Decoder.h"
#include "platform/files/WideFile.h"
#include "render/Renderer.h"
#include "tests/support/PageKinds.h"
#include "velmopdf/VelmoPDF.h"

namespace fs = std::filesystem;

namespace {

// "1,3,5": the pages in that order; empty when an item is not a page number.
std::vector<int> PageList(const std::string& Text) {
    std::vector<int> pages;
    std::istringstream in(Text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const int page = std::atoi(item.c_str());
        if (page < 1) return {};
        pages.push_back(page);
    }
    return pages;
}

// Writes a pf24bit or pf32bit bitmap as a binary PPM (P6). Rows are
// gathered into blocks of some 32 KB and each block written in one call:
// a write per row (or per stdio buffer, which holds about two rows) costs
// a system call for every 2 KB of a page. The block's memory serves every
// page (fresh memory costs a page fault for every 4 KB).
void WritePPM(const velmo::TBitmap& B, const std::string& Name) {
    std::FILE* F = std::fopen(Name.c_str(), "wb");
    if (!F) return;
    std::setvbuf(F, nullptr, _IONBF, 0);
    const int W = B.Width(), H = B.Height();
    const int Step = B.PixelFormat() == velmo::pf32bit ? 4 : 3;
    char Head[64];
    const int HeadSize = std::snprintf(Head, sizeof Head, "P6\n%d %d\n255\n", W, H);
    const size_t RowBytes = size_t(W) * 3;
    const size_t RowsPerBlock = std::max<size_t>(1, (size_t(32) << 10) / std::max<size_t>(RowBytes, 1));
    static std::vector<uint8_t> Block;
    Block.resize(std::max(Block.size(), size_t(HeadSize) + RowsPerBlock * RowBytes));
    std::memcpy(Block.data(), Head, size_t(HeadSize));
    size_t Used = size_t(HeadSize);
    for (int Y = 0; Y < H; ++Y) {
        const uint8_t* In = B.ScanLine(Y);
        uint8_t* Row = Block.data() + Used;
        for (int X = 0; X < W; ++X) {
            Row[size_t(X) * 3] = In[X * Step + 2];
            Row[size_t(X) * 3 + 1] = In[X * Step + 1];
            Row[size_t(X) * 3 + 2] = In[X * Step];
        }
        Used += RowBytes;
        if (Used + RowBytes > size_t(HeadSize) + RowsPerBlock * RowBytes) {
            std::fwrite(Block.data(), 1, Used, F);
            Used = 0;
        }
    }
    if (Used > 0) std::fwrite(Block.data(), 1, Used, F);
    std::fclose(F);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--page-kinds") {
        const auto services = velmo::MakeEngineServices();
        try {
            velmo::TPDFDocument doc(*services);
            if (doc.LoadFromFile(velmo::FileSystemNameToWide(argv[2]), u"") != velmo::lrOkay)
                return 2;
            std::fputs(vpltest::PageKindsOf(doc).c_str(), stdout);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[2], e.what());
            return 2;
        }
    }
    // VPL_RENDER_RAW=1: pages written as PPM instead of PNG; =bmp: as BMP
    // through the public class.
    const char* rawEnv = std::getenv("VPL_RENDER_RAW");
    const bool raw = rawEnv != nullptr && std::string(rawEnv) == "1";
    const bool bmp = rawEnv != nullptr && std::string(rawEnv) == "bmp";
    std::vector<int> pages;
    double dpi = 0;
    const char* out = nullptr;
    if (argc == 6) {
        const int first = std::atoi(argv[2]);
        const int last = std::atoi(argv[3]);
        for (int page = first; first >= 1 && page <= last; ++page) pages.push_back(page);
        dpi = std::atof(argv[4]);
        out = argv[5];
    } else if (argc == 5) {
        pages = PageList(argv[2]);
        dpi = std::atof(argv[3]);
        out = argv[4];
    } else {
        std::fprintf(stderr,
                     "usage: %s <file.pdf> <first page> <last page> <dpi> <output folder>\n"
                     "       %s <file.pdf> <page,page,...> <dpi> <output folder>\n"
                     "       %s --page-kinds <file.pdf>\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    if (pages.empty() || !(dpi > 0)) {
        std::fprintf(stderr, "bad page range or resolution\n");
        return 2;
    }
    if (bmp) {
        try {
            velmo::TVelmoPDF lib;
            if (lib.LoadFromFile(velmo::FileSystemNameToWide(argv[1]), u"") != 1) {
                std::fprintf(stderr, "%s does not load\n", argv[1]);
                return 2;
            }
            const std::u16string name =
                velmo::FileSystemNameToWide((fs::path(out) / "p%p.bmp").string());
            const int count = lib.PageCount();
            // A range of pages in one call, a list page by page.
            bool ranged = argc == 6;
            for (size_t i = 1; ranged && i < pages.size(); ++i)
                ranged = pages[i] == pages[i - 1] + 1;
            int status = 0;
            auto draw = [&](int first, int last) {
                last = std::min(last, count);
                if (first > last) return;
                if (lib.RenderDocumentToFile(dpi, first, last, 0, name) != 1) status = 1;
            };
            if (ranged)
                draw(pages.front(), pages.back());
            else
                for (const int page : pages) draw(page, page);
            return status;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
            return 2;
        }
    }
    const auto services = velmo::MakeEngineServices();
    try {
        velmo::TPDFDocument doc(*services);
        if (doc.LoadFromFile(velmo::FileSystemNameToWide(argv[1]), u"") != velmo::lrOkay) {
            std::fprintf(stderr, "%s does not load\n", argv[1]);
            return 2;
        }
        velmo::TPDFPageTree* tree = doc.PageTree();
        auto renderer = velmo::NewPageRenderer(doc.Services(), tree->RRenderFontCol());
        renderer->FDPI = dpi;
        renderer->FDestination = velmo::rdBitmap;
        int status = 0;
        const int count = doc.PageCount();
        for (const int page : pages) {
            if (page > count) continue;
            renderer->ClearCachedResources();
            renderer->FPageDict = tree->GetPage(page);
            renderer->Render();
            if (!renderer->FErrorDesc.empty()) {
                std::fprintf(stderr, "page %d: %s\n", page, renderer->FErrorDesc.c_str());
                status = 1;
            }
            char name[32];
            if (raw) {
                // The page as it was drawn, without encoding: a binary PPM.
                std::snprintf(name, sizeof name, "p%04d.ppm", page);
                WritePPM(renderer->FBitmap, (fs::path(out) / name).string());
                continue;
            }
            std::snprintf(name, sizeof name, "p%04d.png", page);
            velmo::TPNGWriter writer(renderer->FBitmap);
            writer.SetDPI(int(std::lround(dpi)));
            writer.SaveToFile(velmo::FileSystemNameToWide((fs::path(out) / name).string()));
        }
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 2;
    }
}
