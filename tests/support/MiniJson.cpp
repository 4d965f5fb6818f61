#include "tests/support/MiniJson.h"

#include <cstdint>
#include <cstdlib>

namespace vpltest {

JsonValue::~JsonValue() {
    if (items.empty() && members.empty()) return;
    std::vector<JsonValue> Pending;
    auto Take = [&Pending](JsonValue& V) {
        for (JsonValue& I : V.items) Pending.push_back(std::move(I));
        for (auto& M : V.members) Pending.push_back(std::move(M.second));
        V.items.clear();
        V.members.clear();
    };
    Take(*this);
    while (!Pending.empty()) {
        JsonValue V = std::move(Pending.back());
        Pending.pop_back();
        Take(V);
    }
}

const JsonValue* JsonValue::Get(std::string_view Key) const {
    for (const auto& M : members)
        if (M.first == Key) return &M.second;
    return nullptr;
}

std::string JsonValue::Text(std::string_view Key) const {
    const JsonValue* V = Get(Key);
    return V != nullptr && V->kind == String ? V->text : std::string();
}

namespace {

void AppendUtf8(std::string& Out, uint32_t C) {
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

class Reader {
public:
    explicit Reader(std::string_view S) : s(S) {}

    bool Read(JsonValue& Root, size_t MaxDepth) {
        // The open arrays and objects, innermost last. Each is the last
        // value of the one before it, so adding to the innermost never
        // moves them.
        std::vector<JsonValue*> Open;
        JsonValue* Target = &Root;
        for (;;) {
            // A value goes into Target.
            Skip();
            if (at >= s.size()) return false;
            const char C = s[at];
            bool Opened = false;
            if (C == '{' || C == '[') {
                if (Open.size() >= MaxDepth) return false;
                ++at;
                Target->kind = C == '{' ? JsonValue::Object : JsonValue::Array;
                Skip();
                if (at < s.size() && s[at] == (C == '{' ? '}' : ']')) {
                    ++at;
                } else {
                    Open.push_back(Target);
                    Opened = true;
                }
            } else if (C == '"') {
                Target->kind = JsonValue::String;
                if (!Str(Target->text)) return false;
            } else if (!Scalar(*Target)) {
                return false;
            }
            if (Opened) {
                if (!Begin(Open.back(), Target)) return false;
                continue;
            }
            // The value is whole: close what ends here, then move on to the
            // next member or item.
            for (;;) {
                if (Open.empty()) {
                    Skip();
                    return at == s.size();
                }
                JsonValue* Parent = Open.back();
                const bool Obj = Parent->kind == JsonValue::Object;
                Skip();
                if (at < s.size() && s[at] == ',') {
                    ++at;
                    if (!Begin(Parent, Target)) return false;
                    break;
                }
                if (at < s.size() && s[at] == (Obj ? '}' : ']')) {
                    ++at;
                    Open.pop_back();
                    continue;
                }
                return false;
            }
        }
    }

private:
    std::string_view s;
    size_t at = 0;

    void Skip() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t'))
            ++at;
    }

    // Adds the next member (its key read) or item to Parent; Target is the
    // new value.
    bool Begin(JsonValue* Parent, JsonValue*& Target) {
        if (Parent->kind == JsonValue::Array) {
            Parent->items.emplace_back();
            Target = &Parent->items.back();
            return true;
        }
        Skip();
        std::string Key;
        if (!Str(Key)) return false;
        Skip();
        if (at >= s.size() || s[at] != ':') return false;
        ++at;
        Parent->members.emplace_back(std::move(Key), JsonValue{});
        Target = &Parent->members.back().second;
        return true;
    }

    bool Hex4(uint32_t& V) {
        if (at + 4 > s.size()) return false;
        V = 0;
        for (int I = 0; I < 4; ++I) {
            const int D = HexDigit(s[at + I]);
            if (D < 0) return false;
            V = V * 16 + uint32_t(D);
        }
        at += 4;
        return true;
    }

    bool Str(std::string& Out) {
        if (at >= s.size() || s[at] != '"') return false;
        ++at;
        while (at < s.size() && s[at] != '"') {
            const char C = s[at++];
            if (C != '\\') {
                Out += C;
                continue;
            }
            if (at >= s.size()) return false;
            const char E = s[at++];
            switch (E) {
                case 'n': Out += '\n'; break;
                case 't': Out += '\t'; break;
                case 'r': Out += '\r'; break;
                case 'b': Out += '\b'; break;
                case 'f': Out += '\f'; break;
                case 'u': {
                    uint32_t U = 0;
                    if (!Hex4(U)) return false;
                    if (U >= 0xD800 && U < 0xDC00) {
                        uint32_t Low = 0;
                        const size_t Back = at;
                        if (s.substr(at, 2) == "\\u" && (at += 2, Hex4(Low)) && Low >= 0xDC00 &&
                            Low < 0xE000) {
                            U = 0x10000 + ((U - 0xD800) << 10) + (Low - 0xDC00);
                        } else {
                            at = Back;
                            U = 0xFFFD;
                        }
                    } else if (U >= 0xDC00 && U < 0xE000) {
                        U = 0xFFFD;
                    }
                    AppendUtf8(Out, U);
                    break;
                }
                default: Out += E;
            }
        }
        if (at >= s.size()) return false;
        ++at;
        return true;
    }

    bool Scalar(JsonValue& V) {
        const size_t Start = at;
        while (at < s.size() && std::string_view(",]} \n\r\t").find(s[at]) == std::string_view::npos)
            ++at;
        V.text = std::string(s.substr(Start, at - Start));
        if (V.text == "null") {
            V.kind = JsonValue::Null;
            return true;
        }
        if (V.text == "true" || V.text == "false") {
            V.kind = JsonValue::Bool;
            V.number = V.text == "true" ? 1 : 0;
            return true;
        }
        if (V.text.empty() ||
            V.text.find_first_not_of("+-0123456789.eE") != std::string::npos)
            return false;
        char* End = nullptr;
        V.number = std::strtod(V.text.c_str(), &End);
        if (End != V.text.c_str() + V.text.size()) return false;
        V.kind = JsonValue::Number;
        return true;
    }
};

}  // namespace

bool ParseJson(std::string_view Source, JsonValue& Out, size_t MaxDepth) {
    Out = JsonValue{};
    return Reader(Source).Read(Out, MaxDepth);
}

}  // namespace vpltest
