#include "foundation/net/link_file.h"

#include <gtest/gtest.h>

#include "foundation/io/local_file.h"
#include "foundation/net/http_file.h"
#include "support/loopback_http_server.h"
#include "support/nginx_server.h"
#include "support/scratch_folder.h"

namespace {

struct InvalidLink {
  std::string info;
};

void ThrowInvalidLink(const std::string& info) { throw InvalidLink{info}; }

class LinkFileTest : public testing::Test {
 protected:
  std::unique_ptr<qvxFile> Open(const std::string& text) {
    EXPECT_TRUE(scratch_.Write("link.qvxh", text));
    qvxLocalFile link(scratch_ / "link.qvxh");
    return qvxOpenLinkFile(link, ThrowInvalidLink);
  }

  ScratchFolder scratch_;
};

TEST_F(LinkFileTest, NamesTheRemoteFileFromAnySection) {
  auto remote = Open(
      "[Remote]\r\nURL = qvx://reader:secret@127.0.0.1:1/slides/a%20b.bin \r\n"
      "Filename =  slide.qvxi\r\nFileSize = 123456789012\r\n");
  auto* http = dynamic_cast<qvxHttpFile*>(remote.get());
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(http->GetName(), "slide.qvxi");
  EXPECT_EQ(http->GetSize(), 123456789012u);
  EXPECT_EQ(http->GetUrl().GetPath(), "/slides/a b.bin");

  // Without a file name the URL names the file, without its password.
  remote = Open("URL=https://reader:secret@127.0.0.1:1/s.svs\nFileSize=10\n");
  EXPECT_EQ(remote->GetName(), "https://reader@127.0.0.1:1/s.svs");
}

TEST_F(LinkFileTest, AsksTheServerWhenNoSizeIsGiven) {
  BypassProxiesForLoopback();
  LoopbackHttpServer server([](const LoopbackRequest&) {
    return LoopbackReply{"HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Length: 777\r\n\r\n"};
  });
  ASSERT_TRUE(server.IsRunning());
  for (const char* size : {"", "FileSize=\n", "FileSize=0\n"}) {
    auto remote = Open("[a]\nURL=" + server.BaseUrl() + "/x.svs\n" + size);
    EXPECT_EQ(static_cast<qvxHttpFile&>(*remote).GetSize(), 777u);
  }
  ASSERT_EQ(server.Requests().size(), 3u);
  EXPECT_EQ(server.Requests()[0].method, "HEAD");
}

TEST_F(LinkFileTest, RefusesALinkWithoutUrlOrWithANegativeSize) {
  struct Case {
    const char* text;
    const char* info;
  };
  for (const Case& c : {Case{"Filename=a.svs\nFileSize=10\n", "URL is required"},
                        Case{"URL=\nFileSize=10\n", "URL is required"},
                        Case{"URL=http://h/a.svs\nFileSize=-1\n", "FileSize"}}) {
    try {
      Open(c.text);
      ADD_FAILURE() << c.text;
    } catch (const InvalidLink& invalid) {
      EXPECT_EQ(invalid.info, c.info);
    }
  }
}

}  // namespace
