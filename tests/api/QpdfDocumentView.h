// What qpdf reads in a file, for the tests that move pages between
// documents: every page with its object number and its decoded content,
// and, when asked for, every object and the form's field list. Pages are
// compared by their content: the content streams' decoded data with empty
// streams left out (the engine adds an empty stream to a page it selects
// for drawing), joined by one blank, white space at the end left out (the
// end of line before "endstream" in a stream whose /Length is wrong is data
// to one reader and not to another).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace vpltest {

struct QpdfPageView {
    int object = 0;          // the page's object number
    std::string content;     // decoded content, see above
    std::string undecoded;   // why the content is not known; empty when it is
};

struct QpdfFileView {
    int exitCode = -1;   // qpdf's status for the page list: 0 clean, 3 warnings
    std::string error;   // why the file was not read; empty when it was
    std::vector<QpdfPageView> pages;
    JsonValue answer;    // the page list, the form and (when asked) every object
    // Each object's "value" or "stream" member by object number (when asked).
    std::map<int, const JsonValue*> objects;
    const JsonValue* acroform = nullptr;  // qpdf's "acroform" member

    bool Ok() const { return error.empty(); }
    // The value of an object (a stream's dictionary), nil when not listed.
    const JsonValue* Value(int Num) const {
        const auto It = objects.find(Num);
        if (It == objects.end()) return nullptr;
        if (const JsonValue* V = It->second->Get("value")) return V;
        if (const JsonValue* S = It->second->Get("stream")) return S->Get("dict");
        return nullptr;
    }
    // A dictionary entry, following one reference.
    const JsonValue* Resolve(const JsonValue* V) const {
        if (V && V->IsString() && V->text.size() > 2 &&
            V->text.compare(V->text.size() - 2, 2, " R") == 0)
            return Value(std::atoi(V->text.c_str()));
        return V;
    }
};

namespace qpdfview {

inline std::string DecodeBase64(std::string_view S) {
    auto Val = [](char C) -> int {
        if (C >= 'A' && C <= 'Z') return C - 'A';
        if (C >= 'a' && C <= 'z') return C - 'a' + 26;
        if (C >= '0' && C <= '9') return C - '0' + 52;
        if (C == '+') return 62;
        if (C == '/') return 63;
        return -1;
    };
    std::string Out;
    Out.reserve(S.size() / 4 * 3 + 3);
    uint32_t Acc = 0;
    int Bits = 0;
    for (char C : S) {
        const int V = Val(C);
        if (V < 0) continue;
        Acc = (Acc << 6) | uint32_t(V);
        Bits += 6;
        if (Bits >= 8) {
            Bits -= 8;
            Out += char((Acc >> Bits) & 0xFF);
        }
    }
    return Out;
}

inline bool Blank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f'; }

// "N G R" or "obj:N G R": N.
inline int ObjectNumber(std::string_view Text) {
    if (Text.rfind("obj:", 0) == 0) Text.remove_prefix(4);
    return std::atoi(std::string(Text).c_str());
}

inline CommandResult Run(const std::vector<std::string>& Argv, const std::filesystem::path& File,
                         bool Cached) {
    return Cached ? CachedToolRun(Argv, 120, {File}) : RunCommand(Argv, 120);
}

}  // namespace qpdfview

// qpdf's reading of File (Password empty for none). Cached: through
// CachedToolRun, for files the build does not change. AllObjects: every
// object and the form's fields too (small files only).
inline QpdfFileView ReadQpdfView(const std::filesystem::path& File, const std::string& Password,
                                 bool Cached, bool AllObjects) {
    QpdfFileView View;
    std::vector<std::string> Args = {"qpdf", "--json=2", "--json-key=pages"};
    if (AllObjects)
        for (const char* A : {"--json-key=acroform", "--json-key=qpdf", "--json-stream-data=none"})
            Args.push_back(A);
    if (!Password.empty()) Args.push_back("--password=" + Password);
    Args.push_back(File.string());
    const CommandResult P = qpdfview::Run(Args, File, Cached);
    View.exitCode = P.exitCode;
    if (P.exitCode != 0 && P.exitCode != 3) {
        View.error = "qpdf cannot read it: " + OneLine(P.err, 200);
        return View;
    }
    const JsonValue* Pages = nullptr;
    if (!ParseJson(P.out, View.answer) || !(Pages = View.answer.Get("pages")) || !Pages->IsArray()) {
        View.error = "qpdf's page list not understood";
        return View;
    }
    View.acroform = View.answer.Get("acroform");
    if (const JsonValue* Q = View.answer.Get("qpdf"); Q && Q->IsArray() && Q->items.size() > 1)
        for (const auto& [Key, V] : Q->items[1].members)
            if (Key.rfind("obj:", 0) == 0) View.objects[qpdfview::ObjectNumber(Key)] = &V;

    // The content streams' data, asked for by number.
    std::vector<std::vector<int>> Contents;
    std::vector<std::string> StreamArgs = {"qpdf", "--json=2", "--json-key=qpdf",
                                           "--json-stream-data=inline"};
    const size_t Fixed = StreamArgs.size();
    for (const JsonValue& Page : Pages->items) {
        QpdfPageView PV;
        PV.object = qpdfview::ObjectNumber(Page.Text("object"));
        std::vector<int> Refs;
        if (const JsonValue* C = Page.Get("contents"); C && C->IsArray())
            for (const JsonValue& R : C->items)
                if (R.IsString()) {
                    Refs.push_back(qpdfview::ObjectNumber(R.text));
                    StreamArgs.push_back("--json-object=" + std::to_string(Refs.back()));
                }
        Contents.push_back(std::move(Refs));
        View.pages.push_back(std::move(PV));
    }
    if (StreamArgs.size() == Fixed) return View;
    if (!Password.empty()) StreamArgs.push_back("--password=" + Password);
    StreamArgs.push_back(File.string());
    const CommandResult S = qpdfview::Run(StreamArgs, File, Cached);
    JsonValue Streams;
    const JsonValue* Q = nullptr;
    if (!ParseJson(S.out, Streams) || !(Q = Streams.Get("qpdf")) || !Q->IsArray() ||
        Q->items.size() < 2) {
        View.error = "qpdf's content streams not listed";
        return View;
    }
    std::map<int, const JsonValue*> ByNumber;
    for (const auto& [Key, V] : Q->items[1].members)
        if (Key.rfind("obj:", 0) == 0) ByNumber[qpdfview::ObjectNumber(Key)] = &V;
    for (size_t P = 0; P < View.pages.size(); ++P) {
        QpdfPageView& PV = View.pages[P];
        for (int Ref : Contents[P]) {
            const auto It = ByNumber.find(Ref);
            const JsonValue* St = It == ByNumber.end() ? nullptr : It->second->Get("stream");
            if (St == nullptr) {
                PV.undecoded = "content " + std::to_string(Ref) + " is no stream";
                break;
            }
            if (const JsonValue* D = St->Get("dict"); D && D->Get("/Filter")) {
                PV.undecoded = "qpdf does not decode stream " + std::to_string(Ref);
                break;
            }
            const JsonValue* Data = St->Get("data");
            const std::string Bytes = Data ? qpdfview::DecodeBase64(Data->text) : std::string();
            if (Bytes.empty()) continue;
            if (!PV.content.empty()) PV.content += ' ';
            PV.content += Bytes;
        }
        while (!PV.content.empty() && qpdfview::Blank(PV.content.back())) PV.content.pop_back();
        if (!PV.undecoded.empty()) PV.content.clear();
    }
    return View;
}

}  // namespace vpltest
