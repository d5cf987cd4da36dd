#include "foundation/net/url.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ParseCase {
  const char* text;
  const char* scheme;
  const char* user;
  const char* password;
  const char* host;
  uint16_t port;
  const char* path;
  const char* query;
  const char* fragment;
};

// Names the case by its text, control characters escaped.
void PrintTo(const ParseCase& c, std::ostream* out) {
  for (const char* p = c.text; *p; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x20) {
      *out << "\\x" << std::hex << static_cast<int>(byte) << std::dec;
    } else {
      *out << *p;
    }
  }
}

class UrlParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(UrlParseTest, SplitsIntoParts) {
  const ParseCase& expected = GetParam();
  const qvxUrl url(expected.text);
  EXPECT_EQ(url.GetScheme(), expected.scheme);
  EXPECT_EQ(url.GetUser(), expected.user);
  EXPECT_EQ(url.GetPassword(), expected.password);
  EXPECT_EQ(url.GetHost(), expected.host);
  EXPECT_EQ(url.GetPort(), expected.port);
  EXPECT_EQ(url.GetPath(), expected.path);
  EXPECT_EQ(url.GetQuery(), expected.query);
  EXPECT_EQ(url.GetFragment(), expected.fragment);
}

// An empty record: what a text that cannot be split, or that could add a line to a request, gives.
#define QVX_REJECTED(text) \
  ParseCase { text, "", "", "", "", 0, "", "", "" }

const ParseCase kParseCases[] = {
    ParseCase{"QVX://Server/slides/a%20b?x=1#top", "qvx", "", "", "server", 80, "/slides/a b",
              "x=1", "top"},
    ParseCase{"qvxs://server/x", "qvxs", "", "", "server", 443, "/x", "", ""},
    ParseCase{"zrv://server/x", "zrv", "", "", "server", 80, "/x", "", ""},
    ParseCase{"ZRVS://server", "zrvs", "", "", "server", 443, "", "", ""},
    ParseCase{"https://h.example:8443/p", "https", "", "", "h.example", 8443, "/p", "", ""},
    ParseCase{"HTTP://Host.Example/P", "http", "", "", "host.example", 80, "/P", "", ""},
    ParseCase{"ftp://h/p", "ftp", "", "", "h", 0, "/p", "", ""},
    ParseCase{"http://me:p%40ss%3Aw@h:81/a", "http", "me", "p@ss:w", "h", 81, "/a", "", ""},
    ParseCase{"http://me@h/a", "http", "me", "", "h", 80, "/a", "", ""},
    ParseCase{"http://[::1]:8080/a", "http", "", "", "::1", 8080, "/a", "", ""},
    ParseCase{"https://[FE80::1]/", "https", "", "", "fe80::1", 443, "/", "", ""},
    ParseCase{"http://h:/a", "http", "", "", "h", 80, "/a", "", ""},
    ParseCase{"http://h/p#a?b", "http", "", "", "h", 80, "/p", "", "a?b"},
    ParseCase{"http://h/p?a#b#c", "http", "", "", "h", 80, "/p", "a", "b#c"},
    // The query is kept as written: decoding it would merge %26 with the separators.
    ParseCase{"http://h/p?x=a%26b&y=%0d%0a", "http", "", "", "h", 80, "/p", "x=a%26b&y=%0d%0a", ""},
    ParseCase{"http://h/%E2%82%AC%2Fx%zz", "http", "", "", "h", 80, "/\xE2\x82\xAC/x%zz", "", ""},
    QVX_REJECTED("http://h/a%0d%0aX-Injected:%201"),
    QVX_REJECTED("http://h/a\r\nX: 1"),
    QVX_REJECTED("http://h/a?x\ny"),
    QVX_REJECTED("http://h/a%00b"),
    QVX_REJECTED("http://u:p%0a@h/"),
    QVX_REJECTED("http://h%0a.example/"),
    QVX_REJECTED("http://h x/"),
    QVX_REJECTED("http://h:99999/"),
    QVX_REJECTED("http://h:0/"),
    QVX_REJECTED("http://h:8a/"),
    QVX_REJECTED("http:///path"),
    QVX_REJECTED("http://[::1/"),
    QVX_REJECTED("http://[::1]x/"),
    QVX_REJECTED("slides/a.qvxi"),
    QVX_REJECTED("1http://h/"),
    QVX_REJECTED(""),
};

INSTANTIATE_TEST_SUITE_P(Table, UrlParseTest, testing::ValuesIn(kParseCases));

TEST(UrlTest, MapsServerSchemesToTransports) {
  struct Case {
    const char* text;
    const char* transport;
    bool secure;
    bool connects;
  };
  for (const Case& c :
       {Case{"qvx://h/", "http", false, true}, Case{"qvxs://h/", "https", true, true},
        Case{"zrv://h/", "http", false, true}, Case{"zrvs://h/", "https", true, true},
        Case{"http://h/", "http", false, true}, Case{"https://h/", "https", true, true},
        Case{"file://h/etc/passwd", "file", false, false},
        Case{"gopher://h/", "gopher", false, false}}) {
    const qvxUrl url(c.text);
    EXPECT_EQ(url.TransportScheme(), c.transport) << c.text;
    EXPECT_EQ(url.IsSecure(), c.secure) << c.text;
    EXPECT_EQ(url.HasTransportScheme(), c.connects) << c.text;
  }
  qvxUrl url("https://h/");
  EXPECT_EQ(url.ServerScheme(), "qvxs");
  url.RestoreServerScheme();
  EXPECT_EQ(url.GetScheme(), "qvxs");
}

TEST(UrlTest, BuildsTextWithTheRecordsSchemeAndNoPassword) {
  const qvxUrl server("QVX://Server/slides/a%20b?x=1#top");
  EXPECT_EQ(server.BuildUrl(false), "qvx://server/slides/a%20b#top");
  EXPECT_EQ(server.BuildUrl(true), "qvx://server/slides/a%20b?x=1#top");
  EXPECT_EQ(qvxUrl("qvxs://server/x").BuildUrl(true), "qvxs://server/x");
  EXPECT_EQ(qvxUrl("https://h:8443/a").BuildUrl(true), "https://h:8443/a");
  EXPECT_EQ(qvxUrl("http://[::1]:8080/a").BuildUrl(true), "http://[::1]:8080/a");
  EXPECT_EQ(qvxUrl("http://h/a%25b%3Fc#x%20y").BuildUrl(true), "http://h/a%25b%3Fc#x%20y");
  EXPECT_EQ(qvxUrl("http://me%40x:secret@h/a").BuildUrl(true), "http://me%40x@h/a");
  EXPECT_EQ(qvxUrl("http://h/a\r\n").BuildUrl(true), "");
}

TEST(UrlTest, RequestTargetsCannotCarryALineBreak) {
  EXPECT_EQ(qvxUrlRequestTarget("", ""), "/");
  EXPECT_EQ(qvxUrlRequestTarget("/a b/c?d#e", "x=%26&y= z"), "/a%20b/c%3Fd%23e?x=%26&y=%20z");
  EXPECT_EQ(qvxUrlRequestTarget("/a\r\nHost: evil", "q\r\n"), "/a%0D%0AHost:%20evil?q%0D%0A");
  EXPECT_EQ(qvxUrlRequestTarget("relative", ""), "/relative");
}

}  // namespace
