// Small PDF files built in the tests of the direct-access classes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace datest {

struct FileOptions {
    std::string Junk = "";     // bytes before "%PDF-"; offsets count from the header
    bool JunkCounted = false;  // offsets count from the file's first byte instead
    bool OffByOne = false;     // the table numbers its free head 1 and every row one too high
    std::string TrailerExtra = "";  // more trailer entries
    std::string Version = "1.7";
};

inline std::string Obj(int Num, const std::string& Body, int Gen = 0) {
    return std::to_string(Num) + " " + std::to_string(Gen) + " obj\n" + Body + "\nendobj\n";
}

inline std::string Row(int64_t Offset, int Gen, char Type) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%010lld %05d %c \n", static_cast<long long>(Offset), Gen, Type);
    return buf;
}

inline std::string StreamBody(const std::string& Dict, const std::string& Data) {
    return "<< " + Dict + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

// Objects numbered from 1 (object 1 the catalog) with a classic table.
inline std::string ClassicFile(const std::vector<std::string>& Bodies, const FileOptions& O = {}) {
    std::string s = "%PDF-" + O.Version + "\n%\xE2\xE3\xCF\xD3\n";
    const int64_t base = O.JunkCounted ? static_cast<int64_t>(O.Junk.size()) : 0;
    std::vector<int64_t> offs;
    for (size_t i = 0; i < Bodies.size(); ++i) {
        offs.push_back(base + static_cast<int64_t>(s.size()));
        s += Obj(static_cast<int>(i + 1), Bodies[i]);
    }
    const int64_t xref = base + static_cast<int64_t>(s.size());
    const size_t n = Bodies.size() + 1;
    if (O.OffByOne) {
        s += "xref\n0 " + std::to_string(n + 1) + "\n" + Row(0, 0, 'f') + Row(0, 65535, 'f');
    } else {
        s += "xref\n0 " + std::to_string(n) + "\n" + Row(0, 65535, 'f');
    }
    for (int64_t o : offs) s += Row(o, 0, 'n');
    s += "trailer\n<< /Size " + std::to_string(n) + " /Root 1 0 R" + O.TrailerExtra +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return O.Junk + s;
}

// One entry of a cross-reference stream file: a direct object (Stream 0,
// Body its text) or an object inside object stream Stream at Index.
struct Item {
    int Num = 0;
    std::string Body;
    int Stream = 0;
    int Index = 0;
};

// An object stream holding the given objects (number, text); N and First
// are written as given when not empty.
inline std::string ObjStmBody(const std::vector<std::pair<int, std::string>>& Objs,
                              const std::string& N = "", const std::string& First = "") {
    std::string head, data;
    for (const auto& [num, text] : Objs) {
        head += std::to_string(num) + " " + std::to_string(data.size()) + " ";
        data += text + "\n";
    }
    return StreamBody("/Type /ObjStm /N " + (N.empty() ? std::to_string(Objs.size()) : N) +
                          " /First " + (First.empty() ? std::to_string(head.size()) : First),
                      head + data);
}

// A file whose cross-reference data is one stream (W 1 4 2, no filter),
// numbered after the highest item.
inline std::string XRefStreamFile(const std::vector<Item>& Items, const std::string& Index = "",
                                  const std::string& Extra = "") {
    std::string s = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    int maxNum = 0;
    for (const Item& it : Items) maxNum = std::max(maxNum, it.Num);
    const int xrefNum = maxNum + 1;
    std::vector<std::string> rows(static_cast<size_t>(xrefNum + 1), std::string("\0\0\0\0\0\0\0", 7));
    auto row = [](int T, uint32_t F2, uint16_t F3) {
        std::string r(7, '\0');
        r[0] = static_cast<char>(T);
        for (int k = 0; k < 4; ++k) r[1 + k] = static_cast<char>((F2 >> (24 - 8 * k)) & 0xFF);
        r[5] = static_cast<char>(F3 >> 8);
        r[6] = static_cast<char>(F3 & 0xFF);
        return r;
    };
    rows[0] = row(0, 0, 65535);
    for (const Item& it : Items) {
        if (it.Stream) {
            rows[static_cast<size_t>(it.Num)] = row(2, static_cast<uint32_t>(it.Stream),
                                                    static_cast<uint16_t>(it.Index));
        } else {
            rows[static_cast<size_t>(it.Num)] = row(1, static_cast<uint32_t>(s.size()), 0);
            s += Obj(it.Num, it.Body);
        }
    }
    const int64_t xref = static_cast<int64_t>(s.size());
    rows[static_cast<size_t>(xrefNum)] = row(1, static_cast<uint32_t>(xref), 0);
    std::string data;
    for (const std::string& r : rows) data += r;
    s += Obj(xrefNum, StreamBody("/Type /XRef /Size " + std::to_string(xrefNum + 1) +
                                     " /W [1 4 2] /Root 1 0 R" + Index + Extra,
                                 data));
    s += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return s;
}

}  // namespace datest
