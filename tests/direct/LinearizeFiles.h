// PDF files of many pages built for the linearizer's tests: pages that
// share fonts, an image and small graphics states, annotations and a form,
// an /OpenAction, outlines, inherited page values and a page tree of two
// levels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/direct/DAFiles.h"

namespace datest {

struct LinSpec {
    int Pages = 1;
    int Fonts = 1;         // fonts every page uses
    bool Image = false;    // one image on every page from the second on
    bool Annots = false;   // a link, a note with its popup and a field per page
    int OpenActionPage = 0;  // 1-based; 0: none
    bool Outlines = false;
    bool UseOutlines = false;  // the file opens on its outlines
    bool InheritResources = false;  // the resources stand in the tree's root
    int Pool = 0;      // graphics states shared at random between pages
    int PerPage = 0;   // how many of them each page names
    bool Info = true;
    uint32_t Seed = 1;
};

// Every page draws its own text "(page N)", so pages are known by content.
inline std::string LinFile(const LinSpec& S) {
    std::vector<std::string> bodies;
    auto add = [&bodies](std::string Body) {
        bodies.push_back(std::move(Body));
        return static_cast<int>(bodies.size());
    };
    auto ref = [](int N) { return std::to_string(N) + " 0 R"; };
    const int catalog = add("");
    const int root = add("");
    std::vector<int> fonts;
    for (int f = 0; f < S.Fonts; ++f)
        fonts.push_back(add("<< /Type /Font /Subtype /Type1 /BaseFont /" +
                            std::string(f % 2 ? "Courier" : "Helvetica") + " >>"));
    int image = 0;
    if (S.Image) {
        std::string px;
        for (int i = 0; i < 8 * 8; ++i) px += std::string{char(i * 3), char(255 - i), char(i * 7)};
        image = add(StreamBody("/Type /XObject /Subtype /Image /Width 8 /Height 8 "
                               "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                               px));
    }
    std::vector<int> pool;
    for (int g = 0; g < S.Pool; ++g)
        pool.push_back(add("<< /Type /ExtGState /CA " + std::to_string(g % 100) + " >>"));
    std::string fontDict = "<<";
    for (size_t f = 0; f < fonts.size(); ++f)
        fontDict += " /F" + std::to_string(f + 1) + " " + ref(fonts[f]);
    fontDict += " >>";
    // Page numbers are known ahead: a node per ten pages below the root
    // when there are more than ten.
    const int nodes = S.Pages > 10 ? (S.Pages + 9) / 10 : 0;
    std::vector<int> nodeNums;
    for (int n = 0; n < nodes; ++n) nodeNums.push_back(add(""));
    std::vector<int> pageNums, fieldNums;
    uint32_t rnd = S.Seed;
    auto next = [&rnd]() {
        rnd = rnd * 1103515245u + 12345u;
        return (rnd >> 8) & 0xFFFFFF;
    };
    const int firstPage = static_cast<int>(bodies.size()) + 1;
    // Each page: the page, its content, and with annotations a link, a
    // note, its popup and a widget.
    const int perPageObjs = 2 + (S.Annots ? 4 : 0);
    for (int p = 0; p < S.Pages; ++p) pageNums.push_back(firstPage + p * perPageObjs);
    for (int p = 0; p < S.Pages; ++p) {
        const int page = add("");
        const int content = add("");
        std::string res;
        if (!S.InheritResources) {
            res = " /Resources << /Font " + fontDict;
            if (S.Image && p > 0) res += " /XObject << /Im1 " + ref(image) + " >>";
            if (S.PerPage > 0 && !pool.empty()) {
                res += " /ExtGState <<";
                for (int k = 0; k < S.PerPage; ++k)
                    res += " /G" + std::to_string(k) + " " + ref(pool[next() % pool.size()]);
                res += " >>";
            }
            res += " >>";
        }
        std::string annots;
        if (S.Annots) {
            const int link = add("<< /Type /Annot /Subtype /Link /Rect [72 72 144 90] /Border [0 0 0] "
                                 "/Dest [" + ref(pageNums[(p + 1) % S.Pages]) + " /Fit] >>");
            const int note = add("");
            const int popup = add("<< /Type /Annot /Subtype /Popup /Rect [200 600 300 700] /Parent " +
                                  ref(note) + " >>");
            bodies[note - 1] = "<< /Type /Annot /Subtype /Text /Rect [200 700 220 720] /Contents (note " +
                               std::to_string(p + 1) + ") /Popup " + ref(popup) + " /P " + ref(page) + " >>";
            const int widget = add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (field" +
                                   std::to_string(p + 1) + ") /Rect [300 72 400 90] /P " + ref(page) +
                                   " >>");
            fieldNums.push_back(widget);
            annots = " /Annots [" + ref(link) + " " + ref(note) + " " + ref(popup) + " " +
                     ref(widget) + "]";
        }
        const int parent = nodes > 0 ? nodeNums[p / 10] : root;
        bodies[page - 1] = "<< /Type /Page /Parent " + ref(parent) + res + " /Contents " +
                           ref(content) + annots + " >>";
        std::string text = "BT /F1 12 Tf 72 700 Td (page " + std::to_string(p + 1) + ") Tj ET";
        if (S.Image && p > 0) text += " q 64 0 0 64 72 500 cm /Im1 Do Q";
        bodies[content - 1] = StreamBody("", text);
    }
    for (int n = 0; n < nodes; ++n) {
        std::string kids;
        int count = 0;
        for (int p = n * 10; p < S.Pages && p < n * 10 + 10; ++p, ++count)
            kids += " " + ref(pageNums[p]);
        bodies[nodeNums[n] - 1] = "<< /Type /Pages /Parent " + ref(root) + " /Kids [" + kids +
                                  " ] /Count " + std::to_string(count) + " >>";
    }
    std::string rootKids;
    if (nodes > 0)
        for (int n : nodeNums) rootKids += " " + ref(n);
    else
        for (int p : pageNums) rootKids += " " + ref(p);
    std::string rootRes;
    if (S.InheritResources) {
        const int res = add("<< /Font " + fontDict +
                            (S.Image ? " /XObject << /Im1 " + ref(image) + " >>" : "") + " >>");
        rootRes = " /Resources " + ref(res);
    }
    bodies[root - 1] = "<< /Type /Pages /Kids [" + rootKids + " ] /Count " +
                       std::to_string(S.Pages) + " /MediaBox [0 0 612 792]" + rootRes + " >>";
    std::string cat = "<< /Type /Catalog /Pages " + ref(root);
    if (S.OpenActionPage > 0)
        cat += " /OpenAction [" + ref(pageNums[S.OpenActionPage - 1]) + " /FitH 792]";
    if (S.Outlines) {
        const int outlines = add("");
        const int items = S.Pages < 5 ? S.Pages : 5;
        std::vector<int> item;
        for (int i = 0; i < items; ++i) item.push_back(add(""));
        for (int i = 0; i < items; ++i) {
            std::string b = "<< /Title (Chapter " + std::to_string(i + 1) + ") /Parent " +
                            ref(outlines) + " /Dest [" + ref(pageNums[i]) + " /Fit]";
            if (i > 0) b += " /Prev " + ref(item[i - 1]);
            if (i + 1 < items) b += " /Next " + ref(item[i + 1]);
            bodies[item[i] - 1] = b + " >>";
        }
        bodies[outlines - 1] = "<< /Type /Outlines /First " + ref(item.front()) + " /Last " +
                               ref(item.back()) + " /Count " + std::to_string(items) + " >>";
        cat += " /Outlines " + ref(outlines);
        if (S.UseOutlines) cat += " /PageMode /UseOutlines";
    }
    if (S.Annots) {
        std::string fields;
        for (int f : fieldNums) fields += " " + ref(f);
        cat += " /AcroForm << /Fields [" + fields + " ] >>";
    }
    bodies[catalog - 1] = cat + " >>";
    FileOptions o;
    o.Version = "1.4";
    if (S.Info) {
        const int info = add("<< /Title (Linearizer fixture) /Producer (test) >>");
        o.TrailerExtra = " /Info " + ref(info) + " /ID [<0123456789ABCDEF0123456789ABCDEF> "
                                                  "<0123456789ABCDEF0123456789ABCDEF>]";
    }
    return ClassicFile(bodies, o);
}

}  // namespace datest
