// A small streaming JSON writer for the command-line tools.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace urbis {

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);
    JsonWriter& String(std::string_view utf8);
    JsonWriter& Int(int64_t v);
    JsonWriter& Bool(bool v);
    JsonWriter& Null();
    // Shortest text that reads back to the same 32-bit value; null when not finite.
    JsonWriter& Float(float v);
    JsonWriter& Double(double v);
    const std::string& Text() const { return m_out; }

private:
    void Separate();
    std::string m_out;
    std::vector<bool> m_first;  // per open container: no element written yet
    bool m_afterKey = false;
};

}  // namespace urbis
