/*
 * Checks the HTTP head helpers against tables of cases. Request and response heads are parsed into
 * a status, their parts and the count of bytes consumed, and the line and head size limits are
 * probed at their exact edges. Smaller tests cover finding where a head ends, replacing a header,
 * splitting absolute and CONNECT targets, finding a Via entry by its received-by name, and
 * building Basic credentials. Each loop labels a failure with the case's name, target or first
 * bytes, so the failing row can be found in the table.
 */
#include "identity/HttpHead.h"

#include <gtest/gtest.h>

namespace lumexa::identity {
namespace {

// Gives each status its enumerator's name, so that EXPECT_STREQ prints readable names on a
// mismatch instead of raw enum values. A value outside the listed enumerators gives "?".
const char* Name(THeadStatus status)
{
    switch (status) {
    case THeadStatus::Ok:
        return "Ok";
    case THeadStatus::Incomplete:
        return "Incomplete";
    case THeadStatus::BadLineTooLong:
        return "BadLineTooLong";
    case THeadStatus::BadHeadTooLarge:
        return "BadHeadTooLarge";
    case THeadStatus::BadStartLine:
        return "BadStartLine";
    case THeadStatus::BadHeader:
        return "BadHeader";
    case THeadStatus::BadContentLength:
        return "BadContentLength";
    }
    return "?";
}

// n header lines "X-Fill-i: " padded so that each line is `lineLength` bytes long.
std::string Filler(std::size_t n, std::size_t lineLength)
{
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        std::string line = "X-Fill-" + std::to_string(i) + ": ";
        // The line is exactly lineLength bytes before its CRLF. For example, Filler(1, 8192) gives
        // the 10-byte "X-Fill-0: " plus 8182 'f'. lineLength must be at least the prefix size,
        // because the subtraction is unsigned.
        line.append(lineLength - line.size(), 'f');
        text += line + "\r\n";
    }
    return text;
}

TEST(HttpHeadTest, RequestHeadsAreAcceptedOrRefusedWithTheRightStatus)
{
    struct Case
    {
        std::string name;
        std::string bytes;
        THeadStatus status;
    };
    // This request line is 34 bytes: 4 + 19 + 9 + 2. Its size enters the 64 KiB arithmetic in the
    // table.
    const std::string get = "GET http://example.org/ HTTP/1.1\r\n";
    // A line may hold 8192 bytes, not counting its line end. 8192 bytes plus a lone CR is still
    // Incomplete, because the CR may begin a CRLF. In the 64 KiB row the last filler line is 65536
    // - 8*8002 - 34 - 4 = 1482 bytes. So 34 + 64016 + 1482 + 2 + 2 is exactly 65536. The NUL row
    // gives its length, 21, so the NUL stays inside the string.
    const Case cases[] = {
        {"plain", get + "Host: example.org\r\n\r\n", THeadStatus::Ok},
        {"bare LF line ends", "GET / HTTP/1.0\nHost: a\n\n", THeadStatus::Ok},
        {"no headers", get + "\r\n", THeadStatus::Ok},
        {"not finished", get + "Host: example.org\r\n", THeadStatus::Incomplete},
        {"nothing yet", "", THeadStatus::Incomplete},
        {"half a request line", "GET http://exa", THeadStatus::Incomplete},
        {"two words", "GET http://example.org/\r\n\r\n", THeadStatus::BadStartLine},
        {"four words", "GET http://example.org/ x HTTP/1.1\r\n\r\n", THeadStatus::BadStartLine},
        {"double space", "GET  http://example.org/ HTTP/1.1\r\n\r\n", THeadStatus::BadStartLine},
        {"not a version", "GET / HTTP/one\r\n\r\n", THeadStatus::BadStartLine},
        {"method not a token", "G(T / HTTP/1.1\r\n\r\n", THeadStatus::BadStartLine},
        {"empty first line", "\r\n\r\n", THeadStatus::BadStartLine},
        {"NUL in the target", std::string("GET /a\0b HTTP/1.1\r\n\r\n", 21), THeadStatus::BadStartLine},
        {"header without colon", get + "Host example.org\r\n\r\n", THeadStatus::BadHeader},
        {"space before colon", get + "Host : example.org\r\n\r\n", THeadStatus::BadHeader},
        {"folded line", get + "X-A: 1\r\n  2\r\n\r\n", THeadStatus::BadHeader},
        {"stray CR", get + "X-A: 1\r2\r\n\r\n", THeadStatus::BadHeader},
        {"content length", get + "Content-Length: 12\r\n\r\n", THeadStatus::Ok},
        {"content length with blanks", get + "content-length:  0 \r\n\r\n", THeadStatus::Ok},
        {"negative content length", get + "Content-Length: -1\r\n\r\n", THeadStatus::BadContentLength},
        {"signed content length", get + "Content-Length: +1\r\n\r\n", THeadStatus::BadContentLength},
        {"non-numeric content length", get + "Content-Length: ten\r\n\r\n", THeadStatus::BadContentLength},
        {"empty content length", get + "Content-Length:\r\n\r\n", THeadStatus::BadContentLength},
        {"two numbers", get + "Content-Length: 1 2\r\n\r\n", THeadStatus::BadContentLength},
        {"huge content length", get + "Content-Length: 99999999999999999999\r\n\r\n", THeadStatus::BadContentLength},
        {"duplicated content length",
         get + "Content-Length: 5\r\nContent-Length: 5\r\n\r\n",
         THeadStatus::BadContentLength},
        {"line of 8192 bytes", get + Filler(1, 8192) + "\r\n", THeadStatus::Ok},
        {"line of 8193 bytes", get + Filler(1, 8193) + "\r\n", THeadStatus::BadLineTooLong},
        {"unfinished line of 8193 bytes", get + Filler(1, 8193).substr(0, 8193), THeadStatus::BadLineTooLong},
        {"unfinished line of 8192 bytes and CR", get + Filler(1, 8192).substr(0, 8193), THeadStatus::Incomplete},
        {"head of 64 KiB",
         get + Filler(8, 8000) + Filler(1, 65536 - 8 * 8002 - get.size() - 4) + "\r\n",
         THeadStatus::Ok},
        {"head over 64 KiB", get + Filler(9, 8000) + "\r\n", THeadStatus::BadHeadTooLarge},
        {"unfinished head over 64 KiB", get + Filler(9, 8000), THeadStatus::BadHeadTooLarge},
    };
    for (const Case& c : cases) {
        const THeadParse parse = ParseRequestHead(c.bytes);
        EXPECT_STREQ(Name(parse.Status), Name(c.status)) << "case: " << c.name << " (" << parse.Reason << ")";
        // Reason must be filled exactly when IsBad holds, so Ok and Incomplete must leave it
        // empty.
        EXPECT_EQ(parse.Reason.empty(), !IsBad(parse.Status)) << "case: " << c.name;
        if (parse.Status == THeadStatus::Ok) {
            // Every Ok row ends at its blank line, so the whole input counts as consumed.
            EXPECT_EQ(parse.Consumed, c.bytes.size()) << "case: " << c.name;
        }
    }
}

TEST(HttpHeadTest, ARequestHeadIsSplitIntoItsParts)
{
    const std::string head = "POST http://example.org:8080/form?a=1 HTTP/1.1\r\n"
                             "Host: example.org:8080\r\n"
                             "Content-Length:  5\r\n"
                             "\r\n";
    // Body bytes follow the head, so the parse has to stop at the blank line.
    const THeadParse parse = ParseRequestHead(head + "hello");
    ASSERT_EQ(parse.Status, THeadStatus::Ok) << parse.Reason;
    EXPECT_EQ(parse.Consumed, head.size()) << "the body is not part of the head";
    EXPECT_EQ(parse.Head.Method, "POST");
    EXPECT_EQ(parse.Head.Target, "http://example.org:8080/form?a=1");
    EXPECT_EQ(parse.Head.Version, "HTTP/1.1");
    // Header lines are kept verbatim, with both spaces after the colon. ContentLength and
    // HeaderValue trim the value, and the lookup matches "content-length" without regard to case.
    EXPECT_EQ(parse.Head.Headers, (std::vector<std::string>{"Host: example.org:8080", "Content-Length:  5"}));
    EXPECT_EQ(parse.Head.ContentLength, 5u);
    EXPECT_EQ(HeaderValue(parse.Head.Headers, "content-length"), "5");
    EXPECT_EQ(HeaderValue(parse.Head.Headers, "Cookie"), std::nullopt);
}

TEST(HttpHeadTest, ResponseHeadsGiveTheStatusAndLength)
{
    struct Case
    {
        std::string bytes;
        THeadStatus status;
        int code;
        // nullopt when the head carries no Content-Length, as in the 204 and 304 rows.
        std::optional<std::uint64_t> length;
    };
    // Status codes need exactly three digits, and the start line must begin with an HTTP version.
    // Two Content-Length lines are refused even when their values agree and their names differ
    // only in case. The 8192-byte line limit applies to responses as well.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", THeadStatus::Ok, 200, 10},
        {"HTTP/1.0 204 No Content\r\n\r\n", THeadStatus::Ok, 204, std::nullopt},
        {"HTTP/1.1 304\r\n\r\n", THeadStatus::Ok, 304, std::nullopt},
        {"HTTP/1.1 100 Continue\r\n\r\n", THeadStatus::Ok, 100, std::nullopt},
        {"HTTP/1.1 200 OK\r\n", THeadStatus::Incomplete, 0, std::nullopt},
        {"HTTP/1.1 20 OK\r\n\r\n", THeadStatus::BadStartLine, 0, std::nullopt},
        {"HTTP/1.1 2000 OK\r\n\r\n", THeadStatus::BadStartLine, 0, std::nullopt},
        {"ICY 200 OK\r\n\r\n", THeadStatus::BadStartLine, 0, std::nullopt},
        {"<html>\r\n\r\n", THeadStatus::BadStartLine, 0, std::nullopt},
        {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\ncontent-length: 1\r\n\r\n",
         THeadStatus::BadContentLength,
         0,
         std::nullopt},
        {"HTTP/1.1 200 OK\r\n" + Filler(1, 9000) + "\r\n", THeadStatus::BadLineTooLong, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const THeadParse parse = ParseResponseHead(c.bytes);
        EXPECT_STREQ(Name(parse.Status), Name(c.status)) << "case: " << c.bytes.substr(0, 40);
        // Code and length are compared only for heads that parsed; the other rows carry zeros that
        // are never read.
        if (parse.Status != THeadStatus::Ok)
            continue;
        EXPECT_EQ(parse.Head.StatusCode, c.code) << "case: " << c.bytes.substr(0, 40);
        EXPECT_EQ(parse.Head.ContentLength, c.length) << "case: " << c.bytes.substr(0, 40);
    }
}

TEST(HttpHeadTest, FindHeadEndFindsTheFirstEmptyLine)
{
    // The result is the offset just past the blank line. "GET / HTTP/1.0\r\n" is 16 bytes, plus 2
    // for the empty line, giving 18. With bare LF ends it is 15 + 1 = 16.
    EXPECT_EQ(FindHeadEnd("GET / HTTP/1.0\r\n\r\nbody"), 18u);
    EXPECT_EQ(FindHeadEnd("GET / HTTP/1.0\n\nbody"), 16u);
    EXPECT_EQ(FindHeadEnd("GET / HTTP/1.0\r\nA: b\r\n"), std::string::npos);
    // With a second argument of 12 the result is still 18, counted from the start of the text.
    EXPECT_EQ(FindHeadEnd("GET / HTTP/1.0\r\n\r\n", 12), 18u);
}

TEST(HttpHeadTest, SetHeaderReplacesEveryCopyAtTheFirstPlace)
{
    std::vector<std::string> headers{
        "Host: a", "proxy-authorization: Basic eA==", "Accept: */*", "Proxy-Authorization: Basic eQ=="};
    // Both copies match without regard to case. The first is rewritten in place with the given
    // spelling, the later one is removed, and the other headers keep their order.
    SetHeader(headers, "Proxy-Authorization", "Basic dXNlcjpwYXNz");
    EXPECT_EQ(headers, (std::vector<std::string>{"Host: a", "Proxy-Authorization: Basic dXNlcjpwYXNz", "Accept: */*"}));
    // A name that is not present is appended at the end.
    SetHeader(headers, "Via", "lumexa");
    EXPECT_EQ(headers.back(), "Via: lumexa");
}

TEST(HttpHeadTest, AbsoluteTargetsGiveHostPortAndPath)
{
    struct Case
    {
        const char* target;
        std::optional<TAbsoluteTarget> expected;
    };
    // The scheme matches without regard to case, while the host keeps its case. The port defaults
    // to 80, and a missing path becomes "/", also before a bare query. User info and the fragment
    // are dropped and IPv6 brackets are stripped. https, an empty host, ports 0 and 65536, a
    // non-digit port and an unclosed bracket are refused.
    const Case cases[] = {
        {"http://example.org/a?b=1", TAbsoluteTarget{"example.org", 80, "/a?b=1"}},
        {"HTTP://Example.org:8080", TAbsoluteTarget{"Example.org", 8080, "/"}},
        {"http://example.org?q", TAbsoluteTarget{"example.org", 80, "/?q"}},
        {"http://user:pw@example.org/x#frag", TAbsoluteTarget{"example.org", 80, "/x"}},
        {"http://[::1]:81/v6", TAbsoluteTarget{"::1", 81, "/v6"}},
        {"/index.html", std::nullopt},
        {"https://example.org/", std::nullopt},
        {"http://:80/", std::nullopt},
        {"http://example.org:0/", std::nullopt},
        {"http://example.org:65536/", std::nullopt},
        {"http://example.org:8x/", std::nullopt},
        {"http://[::1/", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseAbsoluteTarget(c.target);
        // ASSERT stops the case here, so the fields are compared only when both sides hold a
        // value.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << "case: " << c.target;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->Host, c.expected->Host) << "case: " << c.target;
        EXPECT_EQ(parsed->Port, c.expected->Port) << "case: " << c.target;
        EXPECT_EQ(parsed->PathAndQuery, c.expected->PathAndQuery) << "case: " << c.target;
    }
}

TEST(HttpHeadTest, OnlyAnAddressWithASchemeAndAHostIsAnAbsoluteTarget)
{
    struct Case
    {
        const char* target;
        bool absolute;
    };
    // Unlike ParseAbsoluteTarget, any scheme passes here, even https, ftp or svn+ssh. The scheme
    // must start with a letter and contain no space, and a non-empty host must follow "//" and any
    // user info. Origin forms, "*" and host:port forms are not absolute, and the port range rules
    // match the rows above.
    const Case cases[] = {
        {"http://example.org/a?b=1", true},
        {"http://example.org", true},
        {"HTTPS://example.org:8443/", true},
        {"ftp://user:pw@files.example/pub/", true},
        {"http://[::1]:81/v6", true},
        {"svn+ssh://example.org/repo", true},
        {"/", false},
        {"/index.html", false},
        {"*", false},
        {"example.org:443", false},
        {"example.org/path", false},
        {"://example.org/", false},
        {"1http://example.org/", false},
        {"ht tp://example.org/", false},
        {"http:///path", false},
        {"http://user@/path", false},
        {"http://example.org:0/", false},
        {"http://example.org:65536/", false},
        {"http://example.org:8x/", false},
        {"http://[::1/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAbsoluteTarget(c.target), c.absolute) << "case: " << c.target;
}

TEST(HttpHeadTest, ViaEntriesAreFoundByTheirReceivedByName)
{
    const std::string name = "lumexa-0123456789abcdef";
    struct Case
    {
        std::vector<std::string> headers;
        bool found;
    };
    // The name must be the second word of an entry, after its protocol, and it must match whole
    // and without regard to case. Entries are split by commas and may be separated by tabs or runs
    // of spaces. A Via line anywhere in the list counts, while other headers merely containing the
    // text do not.
    const Case cases[] = {
        {{"Via: 1.0 lumexa-0123456789abcdef"}, true},
        {{"via:1.1 LUMEXA-0123456789ABCDEF"}, true},
        {{"Via: 1.1 squid, HTTP/1.0 lumexa-0123456789abcdef (Lumexa)"}, true},
        {{"Host: a", "Via: 1.1 squid", "Accept: */*", "VIA: 1.0\tlumexa-0123456789abcdef  ,1.1 other"}, true},
        {{"Via: 1.0 lumexa-0123456789abcdee"}, false}, // another instance
        {{"Via: 1.0 lumexa-0123456789abcdef0"}, false},
        {{"Via: lumexa-0123456789abcdef"}, false}, // a name alone is a protocol, not a received-by
        {{"X-Via: 1.0 lumexa-0123456789abcdef"}, false},
        {{"Referer: http://x/?Via: 1.0 lumexa-0123456789abcdef"}, false},
        {{"Via:", "Via: ,,"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        // Labels the case by its last header line, or by "(none)" when there are no headers.
        const std::string shown = c.headers.empty() ? "(none)" : c.headers.back();
        EXPECT_EQ(HasViaEntry(c.headers, name), c.found) << "case: " << shown;
    }
}

TEST(HttpHeadTest, ConnectTargetsDefaultToPort443)
{
    struct Case
    {
        const char* target;
        const char* host; // nullptr: refused
        std::uint16_t port;
    };
    // Port 443 is used when the port is absent, empty or non-numeric, as in "https". A numeric
    // port outside 1..65535 or an empty host refuses the target, and brackets around an IPv6 host
    // are removed.
    const Case cases[] = {
        {"example.org:8443", "example.org", 8443},
        {"example.org", "example.org", 443},
        {"example.org:", "example.org", 443},
        {"example.org:https", "example.org", 443},
        {"[::1]:444", "::1", 444},
        {"[::1]", "::1", 443},
        {"example.org:70000", nullptr, 0},
        {"example.org:0", nullptr, 0},
        {":443", nullptr, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseConnectTarget(c.target);
        ASSERT_EQ(parsed.has_value(), c.host != nullptr) << "case: " << c.target;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->Host, c.host) << "case: " << c.target;
        EXPECT_EQ(parsed->Port, c.port) << "case: " << c.target;
    }
}

TEST(HttpHeadTest, BasicCredentialsAreBase64OfUserColonPassword)
{
    // RFC 7617, section 2: "Aladdin" / "open sesame".
    EXPECT_EQ(BasicCredentials("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // RFC 4648, section 10: the padding cases ("f" + ":" + "o" = "f:o", and so on).
    EXPECT_EQ(BasicCredentials("f", ""), "Basic Zjo=");
    // Three input bytes, "f:o", make four characters with no padding. Two bytes ("f:") and five
    // bytes ("fo:ob") leave a partial group and end in "=".
    EXPECT_EQ(BasicCredentials("f", "o"), "Basic Zjpv");
    EXPECT_EQ(BasicCredentials("fo", "ob"), "Basic Zm86b2I=");
    EXPECT_EQ(BasicCredentials("user", "pass"), "Basic dXNlcjpwYXNz");
}

} // namespace
} // namespace lumexa::identity
