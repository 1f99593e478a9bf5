#include "storage/HistoryObjectCoding.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace quorvilander {

namespace {

using Json = nlohmann::json;

// Appends `text` as a JSON string. Fails on text that is not valid UTF-8.
bool appendJsonString(std::string& out, const std::string& text)
{
    std::string quoted;
    try {
        quoted = Json(text).dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception&) {
        return false;
    }
    // "<" only occurs inside strings, where its escape means the same character to any reader.
    for (char c : quoted) {
        if (c == '<')
            out += "\\u003c";
        else
            out += c;
    }
    return true;
}

void appendJsonNumber(std::string& out, double value)
{
    // "-0" would read back as the integer 0, which loses the sign.
    if (value == 0 && std::signbit(value)) {
        out += "-0.0";
        return;
    }
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// Receives the parser's events for one encoded record. Only the members of the top-level object
// count; nested values of unknown members are walked over. Returning false stops the parse.
class RecordReader {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return memberValue(Member::date, [this] { date_.reset(); }); }
    bool boolean(bool) { return memberValue(Member::other, [] {}); }
    bool number_integer(number_integer_t value) { return number(static_cast<double>(value)); }
    bool number_unsigned(number_unsigned_t value) { return number(static_cast<double>(value)); }
    bool number_float(number_float_t value, const string_t&) { return number(value); }
    bool string(string_t& value)
    {
        if (depth_ == 1 && member_ == Member::title) {
            title_ = std::move(value);
            return true;
        }
        if (depth_ == 1 && member_ == Member::url) {
            url_ = std::move(value);
            return true;
        }
        return memberValue(Member::other, [] {});
    }
    bool binary(binary_t&) { return false; }

    bool start_object(std::size_t)
    {
        if (depth_ == 0) {
            depth_ = 1;
            return true;
        }
        return enterContainer();
    }
    bool key(string_t& name)
    {
        if (depth_ == 1)
            member_ = name == "title" ? Member::title : name == "url" ? Member::url : name == "date" ? Member::date : Member::other;
        return true;
    }
    bool end_object()
    {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) { return depth_ > 0 && enterContainer(); }
    bool end_array()
    {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    std::optional<HistoryObject> result()
    {
        if (!title_ || !url_)
            return std::nullopt;
        return HistoryObject{std::move(*title_), std::move(*url_), date_};
    }

private:
    enum class Member { other, title, url, date };

    bool number(double value) { return memberValue(Member::date, [this, value] { date_ = value; }); }

    // A scalar: at the top level it is the whole document (not a record); as a member of the
    // record it must be of the kind the member allows; deeper down it does not matter.
    template <typename Assign>
    bool memberValue(Member allowed, Assign assign)
    {
        if (depth_ == 0)
            return false;
        if (depth_ > 1 || member_ == Member::other)
            return true;
        if (member_ != allowed)
            return false;
        assign();
        return true;
    }

    bool enterContainer()
    {
        if (depth_ == 1 && member_ != Member::other)
            return false;
        ++depth_;
        return true;
    }

    int depth_ = 0;
    Member member_ = Member::other;
    std::optional<std::string> title_;
    std::optional<std::string> url_;
    std::optional<double> date_;
};

}  // namespace

std::optional<std::string> encodeHistoryObject(const HistoryObject& object)
{
    std::string out = "{\"title\":";
    if (!appendJsonString(out, object.title))
        return std::nullopt;
    out += ",\"url\":";
    if (!appendJsonString(out, object.url))
        return std::nullopt;
    if (object.date) {
        if (!std::isfinite(*object.date))
            return std::nullopt;
        out += ",\"date\":";
        appendJsonNumber(out, *object.date);
    }
    out += '}';
    return out;
}

std::optional<std::string> encodeOptionalHistoryObject(const std::optional<HistoryObject>& object)
{
    if (!object)
        return std::string("null");
    return encodeHistoryObject(*object);
}

std::optional<HistoryObject> decodeHistoryObject(std::string_view text)
{
    RecordReader reader;
    if (!Json::sax_parse(text.begin(), text.end(), &reader))
        return std::nullopt;
    return reader.result();
}

}  // namespace quorvilander
