/*
 * Builds JSON text in one growing string and places the commas itself. Each value passes through
 * Separate, which looks at a flag set by Key and at a stack with one entry per open container. The
 * caller keeps the structure valid: every Begin needs its matching End, and inside an object each
 * value needs a key before it.
 */
#include "json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace urbis {

// In {"a":1,"b":2} the key "a" finds the object still empty and gets no comma, 1 follows a key and
// only clears the flag, and "b" gets the comma. At the top level the stack is empty and nothing is
// written.
void JsonWriter::Separate() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back()) m_out += ',';
        m_first.back() = false;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    Separate();
    m_out += '{';
    // Pushed after Separate, so that the comma is decided by the enclosing container and not by
    // the new one.
    m_first.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    m_out += '}';
    m_first.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    Separate();
    m_out += '[';
    m_first.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    m_out += ']';
    m_first.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    String(key);
    m_out += ':';
    // Set only after String has run; set earlier, the key would take itself for a value and lose
    // its comma.
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view s) {
    Separate();
    m_out += '"';
    // The bytes are read as unsigned, since UTF-8 bytes from 0x80 up could otherwise be negative
    // and fall under the control character test.
    for (unsigned char c : s) {
        switch (c) {
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    m_out += buf;
                } else {
                    m_out += static_cast<char>(c);
                }
        }
    }
    m_out += '"';
    return *this;
}

JsonWriter& JsonWriter::Int(int64_t v) {
    Separate();
    m_out += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool v) {
    Separate();
    m_out += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    Separate();
    m_out += "null";
    return *this;
}

JsonWriter& JsonWriter::Float(float v) {
    // JSON has no NaN or infinity. Null does its own separating, so this test must come before
    // Separate or a second comma could appear.
    if (!std::isfinite(v)) return Null();
    Separate();
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, res.ptr);
    return *this;
}

JsonWriter& JsonWriter::Double(double v) {
    if (!std::isfinite(v)) return Null();
    Separate();
    char buf[32];
    // to_chars ends no string with a zero, so the length comes from res.ptr. Its output does not
    // depend on the locale.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, res.ptr);
    return *this;
}

}  // namespace urbis
