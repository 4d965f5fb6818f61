#include "direct/SmartWriter.h"

#include <algorithm>
#include <cstdio>

#include "core/Flate.h"
#include "core/Objects.h"
#include "core/Structure.h"
#include "platform/files/Stream.h"

namespace velmo {

namespace {

std::string Entry(int64_t Field, int32_t Gen, char Type) {
    char buf[24];
    const int g = Gen < 0 ? 0 : (Gen > 65535 ? 65535 : Gen);
    std::snprintf(buf, sizeof buf, "%010lld %05d %c \n", static_cast<long long>(Field), g, Type);
    return std::string(buf, 20);
}

void PutBE(std::string& Out, uint64_t V, int Bytes) {
    for (int k = Bytes - 1; k >= 0; --k) Out += static_cast<char>((V >> (8 * k)) & 0xFF);
}

// Sets Key in place when the dictionary has it, else adds it at the end.
void SetEntry(TPDFDictionary* D, std::string_view Key, TPDFObject* Value) {
    const int32_t i = D->FindIndexByKeyName(Key);
    if (i >= 0) {
        TPDFEntry e = D->GetEntry(i);
        e.Value = Value;
        D->SetEntry(e);
    } else {
        D->Add(Key, Value);
    }
}

}  // namespace

TSmartPDFWriter::TSmartPDFWriter(TStream& OutputStream) : FStream(OutputStream) {}

void TSmartPDFWriter::Write(std::string_view Bytes) { FStream.WriteBuffer(Bytes); }

void TSmartPDFWriter::New(std::string_view Version) {
    std::string h = "%PDF-";
    h += Version;
    h += "\n\x25\xE2\xE3\xCF\xD3\n";
    Write(h);
}

void TSmartPDFWriter::Append() { FStream.Seek(0, soEnd); }

void TSmartPDFWriter::AddObject(int32_t ObjNum, int32_t GenNum, std::string_view ObjectData) {
    const int64_t pos = FStream.Position();
    std::string head = std::to_string(ObjNum) + " " + std::to_string(GenNum) + " obj\n";
    const bool lf = !ObjectData.empty() && ObjectData.back() == '\n';
    Write(head);
    Write(ObjectData);
    Write(lf ? "endobj\n" : "\nendobj\n");
    FFirst.emplace(ObjNum, ObjectNum.size());
    ObjectPos.push_back(pos);
    ObjectNum.push_back(ObjNum);
    ObjectGen.push_back(GenNum);
    const int64_t len = static_cast<int64_t>(head.size() + ObjectData.size()) + (lf ? 7 : 8);
    ObjectLength.push_back(static_cast<int32_t>(std::min<int64_t>(len, INT32_MAX)));
}

int64_t TSmartPDFWriter::GetObjectPosition(int32_t ObjectNumber) const {
    const auto it = FFirst.find(ObjectNumber);
    return it == FFirst.end() ? 0 : ObjectPos[it->second];
}

int32_t TSmartPDFWriter::GetObjectLength(int32_t ObjectNumber) const {
    const auto it = FFirst.find(ObjectNumber);
    return it == FFirst.end() || it->second >= ObjectLength.size() ? 0 : ObjectLength[it->second];
}

void TSmartPDFWriter::Reset() {
    ObjectPos.clear();
    ObjectGen.clear();
    ObjectNum.clear();
    ObjectLength.clear();
    FFirst.clear();
}

int32_t TSmartPDFWriter::MaxNumber() const {
    int32_t m = 0;
    for (int32_t n : ObjectNum) m = std::max(m, n);
    return m;
}

std::vector<std::pair<int32_t, size_t>> TSmartPDFWriter::Written() const {
    std::vector<std::pair<int32_t, size_t>> w;
    w.reserve(FFirst.size());
    for (const auto& [num, index] : FFirst)
        if (num >= 0) w.emplace_back(num, index);
    std::sort(w.begin(), w.end());
    return w;
}

std::vector<std::pair<int32_t, int64_t>> TSmartPDFWriter::WholeTableRows() const {
    // Object 0, every number written, and the numbers of the short runs
    // between them as free rows, as a table in one piece has them. A long
    // run of unused numbers is left out (the rows go in subsections): a file
    // whose numbers jump far would otherwise write a row per number below
    // its highest one.
    constexpr int32_t kSkippedRun = 64;
    const std::vector<std::pair<int32_t, size_t>> w = Written();
    std::vector<std::pair<int32_t, int64_t>> rows;
    rows.reserve(w.size() + 1);
    rows.emplace_back(0, !w.empty() && w.front().first == 0 ? static_cast<int64_t>(w.front().second)
                                                             : int64_t{-1});
    for (const auto& [num, index] : w) {
        if (num == 0) continue;
        const int32_t last = rows.back().first;
        if (num - last - 1 < kSkippedRun)
            for (int32_t g = last + 1; g < num; ++g) rows.emplace_back(g, -1);
        rows.emplace_back(num, static_cast<int64_t>(index));
    }
    return rows;
}

void TSmartPDFWriter::AddTrailer(TPDFDictionary* TrailerDict, int64_t Offset, bool AddFree,
                                 int64_t PreviousXRefPos) {
    const int64_t s = FStream.Position() + Offset;
    Write("xref\n");
    const int32_t m = MaxNumber();
    if (AddFree) {
        const std::vector<std::pair<int32_t, int64_t>> rows = WholeTableRows();
        // The next free number above each: one pass from the top.
        std::vector<int32_t> nextFree(rows.size(), 0);
        int32_t next = 0;
        for (size_t r = rows.size(); r-- > 0;) {
            nextFree[r] = next;
            const int32_t n = rows[r].first;
            if (rows[r].second < 0 && n < m && n > 0) next = n;
        }
        std::string block;
        block.reserve(rows.size() * 20 + 32);
        for (size_t r = 0; r < rows.size();) {
            size_t e = r + 1;
            while (e < rows.size() && rows[e].first == rows[e - 1].first + 1) ++e;
            block += std::to_string(rows[r].first) + " " + std::to_string(e - r) + "\n";
            for (; r < e; ++r) {
                const int64_t i = rows[r].second;
                if (i >= 0)
                    block += Entry(Offset + ObjectPos[static_cast<size_t>(i)],
                                   ObjectGen[static_cast<size_t>(i)], 'n');
                else
                    block += Entry(nextFree[r], rows[r].first == 0 ? 65535 : 1, 'f');
            }
        }
        Write(block);
        if (TrailerDict) SetEntry(TrailerDict, "Size", TrailerDict->Owner()->NewNumeric(m + 1.0));
    } else {
        // Runs of consecutive numbers; the first holds the free-list head.
        // Generations are written whole.
        const std::vector<std::pair<int32_t, size_t>> w = Written();
        size_t k = 0;
        while (k < w.size() && w[k].first < 1) ++k;
        bool head = true;
        while (head || k < w.size()) {
            std::string entries;
            int32_t start = 0;
            if (head) {
                entries = "0000000000 65535 f \n";
                head = false;
            } else {
                start = w[k].first;
            }
            int32_t n = start == 0 ? 1 : start;
            while (k < w.size() && w[k].first == n) {
                entries += Entry(Offset + ObjectPos[w[k].second], ObjectGen[w[k].second], 'n');
                ++n;
                ++k;
            }
            Write(std::to_string(start) + " " + std::to_string(entries.size() / 20) + "\n");
            Write(entries);
        }
    }
    std::string t = "trailer\n";
    if (TrailerDict) t += TrailerDict->Output();
    if (t.back() != '\n') t += '\n';
    t += "startxref\n" + std::to_string(s) + "\n%%EOF\n";
    Write(t);
}

void TSmartPDFWriter::AddXRefStream(TPDFDictionary* TrailerDict, int64_t Offset, bool AddFree,
                                    int64_t PreviousXRefPos) {
    if (!TrailerDict) return;
    TPDFStructure* st = TrailerDict->Owner();
    const int64_t s = FStream.Position() + Offset;
    const int32_t m = MaxNumber();
    int32_t x = m + 1;
    // An update's stream takes the first number its file leaves unused (the
    // trailer's /Size), never that of an object the update leaves in place.
    if (!AddFree)
        if (auto* size = ObjAs<TPDFNumeric>(TrailerDict->FindValueByKeyName("Size", false)))
            if (size->AsDouble() > x && size->AsDouble() < INT32_MAX - 1)
                x = static_cast<int32_t>(size->AsDouble());
    SetEntry(TrailerDict, "Size", st->NewNumeric(x + 1.0));
    // The stream lists itself too: a table whose /Size exceeds its highest
    // listed number by more than one does not describe the file.
    int64_t largest = s;
    for (int64_t p : ObjectPos) largest = std::max(largest, Offset + p);
    const int w = largest <= 0xFFFF ? 2
                  : largest <= 0xFFFFFF ? 3
                  : largest <= 0xFFFFFFFFLL ? 4
                  : largest <= 0xFFFFFFFFFFLL ? 5
                                              : 6;
    std::string data;
    TPDFArray* index = st->NewArray();
    auto entry = [&](int type, uint64_t field, uint32_t gen) {
        data += static_cast<char>(type);
        PutBE(data, field, w);
        PutBE(data, gen & 0xFFFF, 2);
    };
    if (AddFree) {
        const std::vector<std::pair<int32_t, int64_t>> rows = WholeTableRows();
        std::vector<int32_t> nextFree(rows.size(), 0);
        int32_t next = 0;
        for (size_t r = rows.size(); r-- > 0;) {
            nextFree[r] = next;
            const int32_t n = rows[r].first;
            if (rows[r].second < 0 && n < m && n > 0) next = n;
        }
        for (size_t r = 0; r < rows.size();) {
            size_t e = r + 1;
            while (e < rows.size() && rows[e].first == rows[e - 1].first + 1) ++e;
            // The stream's own entry (number m + 1) ends the last run.
            const bool last = e == rows.size();
            index->Add(st->NewNumeric(rows[r].first));
            index->Add(st->NewNumeric(static_cast<double>(e - r) + (last ? 1 : 0)));
            for (; r < e; ++r) {
                const int64_t i = rows[r].second;
                if (i >= 0)
                    entry(1, static_cast<uint64_t>(Offset + ObjectPos[static_cast<size_t>(i)]),
                          static_cast<uint32_t>(ObjectGen[static_cast<size_t>(i)]));
                else
                    entry(0, static_cast<uint64_t>(nextFree[r]), rows[r].first == 0 ? 65535 : 1);
            }
        }
        entry(1, static_cast<uint64_t>(s), 0);
    } else {
        const std::vector<std::pair<int32_t, size_t>> written = Written();
        size_t k = 0;
        while (k < written.size() && written[k].first < 1) ++k;
        bool joined = false;
        while (k < written.size()) {
            const int32_t start = written[k].first;
            int32_t n = start;
            while (k < written.size() && written[k].first == n) {
                const size_t i = written[k].second;
                entry(1, static_cast<uint64_t>(Offset + ObjectPos[i]),
                      static_cast<uint32_t>(ObjectGen[i]));
                ++n;
                ++k;
            }
            // The stream's own entry joins a run that ends just below it.
            if (n == x) {
                entry(1, static_cast<uint64_t>(s), 0);
                ++n;
                joined = true;
            }
            index->Add(st->NewNumeric(start));
            index->Add(st->NewNumeric(n - start));
        }
        if (!joined) {
            entry(1, static_cast<uint64_t>(s), 0);
            index->Add(st->NewNumeric(x));
            index->Add(st->NewNumeric(1));
        }
    }
    const std::string packed = FlateCompress(data);
    SetEntry(TrailerDict, "Type", st->NewName("XRef"));
    SetEntry(TrailerDict, "Filter", st->NewName("FlateDecode"));
    SetEntry(TrailerDict, "Index", index);
    SetEntry(TrailerDict, "W", st->NewIntArray({1, w, 2}));
    SetEntry(TrailerDict, "Length", st->NewNumeric(static_cast<double>(packed.size())));
    if (PreviousXRefPos != 0)
        SetEntry(TrailerDict, "Prev", st->NewNumeric(static_cast<double>(PreviousXRefPos)));
    std::string text = TrailerDict->Output();
    if (text.empty() || text.back() != '\n') text += '\n';
    text += "stream\n" + packed + "\nendstream";
    AddObject(x, 0, text);
    Write("startxref\n" + std::to_string(s) + "\n%%EOF\n");
}

void TSmartPDFWriter::Serialize(TStream& Store) {
    auto put = [&](uint64_t V, int Bytes) {
        std::string b;
        for (int k = 0; k < Bytes; ++k) b += static_cast<char>((V >> (8 * k)) & 0xFF);
        Store.WriteBuffer(b);
    };
    put(static_cast<uint64_t>(FStream.Position()), 8);
    put(ObjectNum.size(), 4);
    for (size_t i = 0; i < ObjectNum.size(); ++i) {
        put(static_cast<uint64_t>(ObjectPos[i]), 4);
        put(static_cast<uint32_t>(ObjectNum[i]), 4);
        put(static_cast<uint32_t>(ObjectGen[i]), 4);
    }
}

void TSmartPDFWriter::Unserialize(TStream& Store) {
    auto get = [&](int Bytes) -> uint64_t {
        unsigned char b[8] = {};
        Store.ReadBuffer(b, Bytes);
        uint64_t v = 0;
        for (int k = Bytes - 1; k >= 0; --k) v = (v << 8) | b[k];
        return v;
    };
    Reset();
    const int64_t position = static_cast<int64_t>(get(8));
    const uint32_t count = static_cast<uint32_t>(get(4));
    FStream.Seek(position, soBeginning);
    // Lengths are not stored: they read 0 afterwards.
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t pos = static_cast<int32_t>(static_cast<uint32_t>(get(4)));
        const int32_t num = static_cast<int32_t>(static_cast<uint32_t>(get(4)));
        const int32_t gen = static_cast<int32_t>(static_cast<uint32_t>(get(4)));
        FFirst.emplace(num, ObjectNum.size());
        ObjectPos.push_back(pos);
        ObjectNum.push_back(num);
        ObjectGen.push_back(gen);
    }
}

}  // namespace velmo
