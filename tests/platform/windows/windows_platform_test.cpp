// The Windows platform services, and the DLL as a host loads it.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/host.h"
#include "formats/scanner/slide_host.h"
#include "foundation/io/file.h"
#include "foundation/net/http_file.h"
#include "foundation/net/url.h"
#include "platform/ansi_code_page.h"
#include "platform/byte_size_text.h"
#include "platform/clipboard.h"
#include "platform/dynamic_library.h"
#include "platform/file_lock.h"
#include "platform/http_transport.h"
#include "platform/local_time.h"
#include "platform/module.h"
#include "platform/os_file.h"
#include "platform/replace_file.h"
#include "platform/temp_folder.h"
#include "qvxread.h"
#include "support/jpeg_fixture.h"
#include "support/loopback_http_server.h"
#include "support/qvxi_fixture.h"
#include "support/scratch_folder.h"
#include "support/slide_tiff_fixture.h"

namespace {

namespace fs = std::filesystem;
using slide_host::Slide;

// Letters outside every single ANSI code page: Greek, Cyrillic, CJK and one beyond the BMP.
const std::string kUnicodeName = "sl\u00EFde \u03B1\u0436\u4E2D\U0001F52C.bin";

fs::path FromUtf8(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

std::string ToUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(FromUtf8(path), std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

std::string ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return ToUtf8(fs::path(path).parent_path());
}

TEST(WindowsFileTest, OpensUnicodePathsAndKeepsItsShareModes) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string path = folder / kUnicodeName;
  qvxOsFile writer = qvxOsFile::Open(path, {.read = true, .write = true, .share_read = false});
  ASSERT_TRUE(writer.IsOpen());
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(writer.Write(bytes), 5u);
  // The file is where the system's own wide calls find it.
  EXPECT_TRUE(fs::exists(FromUtf8(path)));
  // A writer that shares nothing keeps readers out until it closes.
  EXPECT_FALSE(qvxOsFile::Open(path, {.read = true}).IsOpen());
  EXPECT_EQ(qvxOsFile::LastError(), ERROR_SHARING_VIOLATION);
  writer.Close();

  qvxOsFile reader = qvxOsFile::Open(path, {.read = true, .random_access = true});
  ASSERT_TRUE(reader.IsOpen());
  // Readers share with readers but not with a writer unless it is asked for.
  EXPECT_TRUE(qvxOsFile::Open(path, {.read = true}).IsOpen());
  EXPECT_FALSE(qvxOsFile::Open(path, {.write = true}).IsOpen());
  EXPECT_EQ(reader.Seek(-2, qvxOsSeekOrigin::kEnd), 3);
  uint8_t back[4] = {};
  EXPECT_EQ(reader.Read(back), 2u);
  EXPECT_EQ(back[1], 5);
  EXPECT_EQ(reader.Seek(-10, qvxOsSeekOrigin::kBegin), std::nullopt);
  EXPECT_EQ(reader.Size(), 5);
  reader.Close();

  EXPECT_FALSE(qvxOsFile::Open(folder.Path(), {.read = true}).IsOpen());  // a folder
  EXPECT_TRUE(qvxOsPathExists(path));
  EXPECT_TRUE(qvxOsDeleteFile(path));
  EXPECT_FALSE(qvxOsPathExists(path));
}

TEST(WindowsFileTest, ReplacesAndAppendsPrivately) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.Write("new", "new"));
  ASSERT_TRUE(WriteFile(folder / "old \u00E9", "old"));
  EXPECT_TRUE(qvxOsReplaceFile(folder / "new", folder / "old \u00E9"));
  std::ifstream in(FromUtf8(folder / "old \u00E9"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
  EXPECT_FALSE(qvxOsPathExists(folder / "new"));
  EXPECT_FALSE(qvxOsReplaceFile(folder / "missing", folder / "old \u00E9"));

  const std::string log = folder / "a.log";
  EXPECT_TRUE(qvxOsAppendToPrivateFile(log, "one\n"));
  EXPECT_TRUE(qvxOsAppendToPrivateFile(log, "two\n"));
  {
    std::ifstream lines(FromUtf8(log), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lines), {}), "one\ntwo\n");
  }
  EXPECT_FALSE(qvxOsAppendToPrivateFile(folder.Path(), "x"));  // a folder
  EXPECT_TRUE(qvxOsDeleteFile(log));
}

TEST(WindowsFileTest, CreatesOnlyNewFilesAndLocksAcrossHandles) {
  ScratchFolder folder;
  const std::string path = folder / ("new " + kUnicodeName);
  qvxOsFile created = qvxOsFile::CreateNew(path, 0600);
  ASSERT_TRUE(created.IsOpen());
  const uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(created.Write(bytes), 3u);
  EXPECT_TRUE(created.Sync());
  created.Close();
  EXPECT_FALSE(qvxOsFile::CreateNew(path).IsOpen());
  EXPECT_TRUE(qvxOsFile::LastErrorIsExisting());
  EXPECT_FALSE(qvxOsFile::CreateNew(folder / "missing\\inside").IsOpen());
  EXPECT_FALSE(qvxOsFile::LastErrorIsExisting());
  EXPECT_EQ(qvxOsGetPermissions(path), std::nullopt);

  // A second handle, in this process as in any other, waits for the first to let go.
  using std::chrono::milliseconds;
  const std::string lock_path = folder / "side.lock";
  qvxOsFileLock first = qvxOsFileLock::Acquire(lock_path, milliseconds(0));
  ASSERT_TRUE(first.IsHeld());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(qvxOsFileLock::Acquire(lock_path, milliseconds(100)).IsHeld());
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));
  std::thread release([&] {
    std::this_thread::sleep_for(milliseconds(50));
    first.Release();
  });
  EXPECT_TRUE(qvxOsFileLock::Acquire(lock_path, milliseconds(5000)).IsHeld());
  release.join();
  EXPECT_FALSE(qvxOsFileLock::Acquire(folder.Path(), milliseconds(0)).IsHeld());  // a folder
}

TEST(WindowsTextTest, AnsiIsTheSystemsCodePage) {
  const UINT code_page = ::GetACP();
  const std::u16string text = u"Caf\u00E9 \u20AC \u4E2D";
  // What the system itself makes of the text, best-fit letters aside.
  char expected[64] = {};
  const int length = ::WideCharToMultiByte(
      code_page, WC_NO_BEST_FIT_CHARS, reinterpret_cast<const wchar_t*>(text.data()),
      static_cast<int>(text.size()), expected, sizeof expected, "?", nullptr);
  EXPECT_EQ(qvxOsUtf16ToAnsi(text), std::string(expected, static_cast<size_t>(length)));
  if (code_page == 1252) {
    EXPECT_EQ(qvxOsUtf16ToAnsi(text), "Caf\xE9 \x80 ?");
    EXPECT_EQ(qvxOsAnsiToUtf16("\x80\x8A\xE9"), u"\u20AC\u0160\u00E9");
  }
  EXPECT_EQ(qvxOsAnsiToUtf16(qvxOsUtf16ToAnsi(u"plain")), u"plain");
  EXPECT_EQ(qvxOsUtf16ToAnsi({}), "");
}

TEST(WindowsTextTest, ByteSizesAreTheShells) {
  EXPECT_EQ(qvxOsFormatByteSize(532), "532 bytes");
  // The shell's decimal point is the user's; the digits and the unit are fixed.
  const std::string kilobytes = qvxOsFormatByteSize(1500);
  EXPECT_EQ(kilobytes.substr(0, 1) + kilobytes.substr(2), "146 KB");
  EXPECT_EQ(qvxOsFormatByteSize(-532), "-532 bytes");
}

TEST(WindowsModuleTest, NamesItsModuleAndReadsTheDllsVersion) {
  // The tests link the library's code statically, so the module is the test program.
  const std::string module = qvxOsModulePath();
  EXPECT_TRUE(module.ends_with("qvx_tests.exe")) << module;
  EXPECT_EQ(qvxOsFileVersionValue(module, "ProductVersion"), std::nullopt);

  const std::string dll = ProgramFolder() + "\\QVXread2.dll";
  ASSERT_TRUE(qvxOsPathExists(dll));
  EXPECT_EQ(qvxOsFileVersionValue(dll, "ProductVersion"), "2.0.0.0");
  EXPECT_EQ(qvxOsFileVersionValue(dll, "FileVersion"), "2.0.0.0");
  EXPECT_EQ(qvxOsFileVersionValue(dll, "FileDescription"), "Whole-slide image reader");
  EXPECT_EQ(qvxOsFileVersionValue(dll, "NoSuchValue"), std::nullopt);
  EXPECT_STREQ(qvxOsPlatformName(), "Win64");
}

TEST(WindowsSystemTest, TempFolderLocalTimeAndLibraries) {
  const std::string folder = qvxOsTempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_TRUE(qvxOsPathExists(folder));

  SYSTEMTIME system{};
  ::GetLocalTime(&system);
  const qvxOsLocalTime now = qvxOsGetLocalTime();
  EXPECT_EQ(now.year, system.wYear);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.millisecond, 999);

  qvxOsLibrary kernel = qvxOsLibrary::Load("kernel32.dll");
  ASSERT_TRUE(kernel.IsLoaded());
  EXPECT_NE(kernel.Symbol("GetTickCount"), nullptr);
  EXPECT_EQ(kernel.Symbol("NoSuchFunction"), nullptr);
  EXPECT_FALSE(qvxOsLibrary::Load("no_such_module.dll").IsLoaded());
}

TEST(WindowsClipboardTest, ABitmapIsReadBack) {
  std::vector<uint8_t> header(40);
  const int32_t width = 4;
  const int32_t height = -2;  // rows top to bottom
  header[0] = 40;
  std::memcpy(&header[4], &width, 4);
  std::memcpy(&header[8], &height, 4);
  header[12] = 1;
  header[14] = 24;
  std::vector<uint8_t> pixels(12 * 2);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(qvxOsCopyBitmapToClipboard(header, pixels));

  ASSERT_TRUE(::OpenClipboard(nullptr));
  HANDLE data = ::GetClipboardData(CF_DIB);
  ASSERT_NE(data, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(::GlobalLock(data));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 40), header);
  EXPECT_EQ(std::vector<uint8_t>(bytes + 40, bytes + 40 + pixels.size()), pixels);
  ::GlobalUnlock(data);
  ::CloseClipboard();

  EXPECT_FALSE(qvxOsCopyBitmapToClipboard(std::span(header).first(8), pixels));
}

// A small qvxi slide: its full resolution and a level of a quarter. The fixture writer takes
// only names of the ANSI code page, so the file is written under a plain one.
std::string WriteQvxiSlide(const ScratchFolder& folder, std::vector<Bytes>* streams = nullptr) {
  const std::string path = folder / "written.qvxi";
  const Picture plane = TissuePicture(768, 512, 3, 31);
  std::vector<QvxiDirectory> directories(2);
  directories[0].picture = plane;
  directories[1].picture = Shrink(plane, 4);
  directories[1].lens = 10;
  directories[1].nm_per_pixel = 1000;
  WriteQvxiFixture(path, directories, streams);
  return path;
}

// A slide at a path with letters beyond ASCII opens in each of the host's text encodings: the
// library reads its information and pixels, and hands its name back as the title.
TEST(WindowsFileTest, UnicodeSlidePathsOpenInEachEncoding) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.IsValid());
  std::vector<Bytes> streams;
  const std::string written = WriteQvxiSlide(folder, &streams);
  const Picture expected = Crop(DecodeJpegFixture(streams[0]), 101, 77, 300, 200);
  struct Case {
    int32_t encoding;
    std::string title;  // ANSI reaches only the letters of its code page
  };
  const Case cases[] = {{QVXR_TEXT_UTF16, "\u03B1\u0436\u4E2D\U0001F52C"},
                        {QVXR_TEXT_UTF8, "\u03B2\u0434\u6587\U0001F9EB"},
                        {QVXR_TEXT_ANSI, "sl\u00EFd\u00E9 \u20AC\u0160"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "encoding " << c.encoding);
    if (c.encoding == QVXR_TEXT_ANSI && ::GetACP() != 1252) {
      ADD_FAILURE() << "the ANSI code page is " << ::GetACP() << ", not Windows-1252";
      continue;
    }
    const std::string path = folder / (c.title + ".qvxi");
    ASSERT_TRUE(fs::copy_file(FromUtf8(written), FromUtf8(path)));
    EncodingScope scope(c.encoding);
    const Slide slide(path);
    ASSERT_GT(slide.Id(), 0) << slide.Error();
    EXPECT_EQ(slide.Info("width"), 768);
    EXPECT_EQ(slide.Info("height"), 512);
    EXPECT_EQ(slide.Metadata("qvxImage.Title"), c.title);
    const Picture region = slide.Region(101, 77, 300, 200, 300, 200);
    ASSERT_EQ(region.width, expected.width);
    ASSERT_EQ(region.height, expected.height);
    EXPECT_LE(MaxDifference(region, expected), 8);
    EXPECT_GE(Psnr(region, expected), 40.0);
  }
}

// --- The DLL as a host loads it --------------------------------------------------------------

int ThreadCount() {
  const DWORD process = ::GetCurrentProcessId();
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = ::Thread32First(snapshot, &entry); more;
       more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process) ++count;
  }
  ::CloseHandle(snapshot);
  return count;
}

template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

TEST(WindowsDllTest, LoadsWithoutThreadsAndUnloadsWithImagesOpen) {
  const std::wstring path = fs::path(ProgramFolder()).wstring() + L"\\QVXread2.dll";
  // The system's DLLs that it imports are loaded first, so that only the library itself counts.
  for (const wchar_t* name : {L"winhttp.dll", L"crypt32.dll", L"shlwapi.dll", L"version.dll"})
    ::LoadLibraryW(name);
  const int threads_before = ThreadCount();
  HMODULE module = ::LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(ThreadCount(), threads_before);

  using Create = int32_t(QVXR_CALL*)(int32_t);
  using Execute = int32_t(QVXR_CALL*)(int32_t);
  using SetInt = int32_t(QVXR_CALL*)(int32_t, const void*, int32_t);
  using GetInt = int32_t(QVXR_CALL*)(int32_t, const void*, int32_t*);
  auto create = Export<Create>(module, "qvxrCreateRequest");
  auto execute = Export<Execute>(module, "qvxrExecuteRequest");
  auto set_int = Export<SetInt>(module, "qvxrSetRequestInt");
  auto get_int = Export<GetInt>(module, "qvxrGetRequestInt");
  ASSERT_TRUE(create && execute && set_int && get_int);
  EXPECT_EQ(::GetProcAddress(module, "qvxOsModulePath"), nullptr);

  // Two test images opened; neither is closed before the unload.
  for (int i = 0; i < 2; ++i) {
    const int32_t open = create(QVXR_REQUEST_OPEN_TEST_IMAGE);
    ASSERT_GT(open, 0);
    EXPECT_GT(execute(open), 0);  // the image's id
  }
  EXPECT_TRUE(::FreeLibrary(module));
  EXPECT_EQ(::GetModuleHandleW(path.c_str()), nullptr);
  // Loaded again, it starts afresh.
  module = ::LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  create = Export<Create>(module, "qvxrCreateRequest");
  execute = Export<Execute>(module, "qvxrExecuteRequest");
  const int32_t open = create(QVXR_REQUEST_OPEN_TEST_IMAGE);
  EXPECT_EQ(execute(open), 1);  // the first image of a fresh library
  EXPECT_TRUE(::FreeLibrary(module));
}

// --- WinHTTP against a loopback server --------------------------------------------------------

// Serves one body on 127.0.0.1, with HEAD and single byte ranges, over kept-alive connections,
// and keeps the user agent of the last request.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::string body)
      : body_(std::move(body)),
        server_([this](const LoopbackRequest& request) { return Answer(request); }) {}

  uint16_t Port() const { return server_.Port(); }
  int Requests() const { return static_cast<int>(server_.Requests().size()); }
  std::string LastUserAgent() const {
    const std::vector<LoopbackRequest> requests = server_.Requests();
    if (requests.empty()) return {};
    const std::string& text = requests.back().text;
    const size_t at = text.find("\r\nUser-Agent: ");
    if (at == std::string::npos) return {};
    const size_t start = at + 14;
    return text.substr(start, text.find("\r\n", start) - start);
  }

 private:
  LoopbackReply Answer(const LoopbackRequest& request) const {
    std::string extra = "Accept-Ranges: bytes\r\n";
    int status = 200;
    std::string content = body_;
    unsigned long long first = 0;
    unsigned long long last = 0;
    if (std::sscanf(request.range.c_str(), "bytes=%llu-%llu", &first, &last) == 2 &&
        first <= last && first < body_.size()) {
      last = std::min<unsigned long long>(last, body_.size() - 1);
      status = 206;
      content = body_.substr(first, last - first + 1);
      extra += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
               std::to_string(body_.size()) + "\r\n";
    }
    std::string answer = HttpAnswer(status, extra, content);
    // A HEAD answer announces the length without the body.
    if (request.method == "HEAD") answer.resize(answer.size() - content.size());
    return {answer};
  }

  std::string body_;
  LoopbackHttpServer server_;
};

TEST(WindowsHttpTest, ExchangesOverWinHttp) {
  LoopbackServer server("0123456789");
  qvxOsHttpExchange exchange;
  exchange.host = "127.0.0.1";
  exchange.port = server.Port();
  exchange.target = "/slide.bin";
  exchange.verb = "GET";
  exchange.header_block = "Range: bytes=2-5\r\n";
  exchange.user_agent = "QVXread/2.0.0.0";
  exchange.body_limit = 1024;
  exchange.error_body_limit = 1024;
  const qvxOsHttpResult result = qvxOsHttpSend(exchange);
  ASSERT_TRUE(result.answered) << result.error_text;
  EXPECT_EQ(result.status, 206);
  EXPECT_EQ(std::string(result.body.begin(), result.body.end()), "2345");
  EXPECT_TRUE(result.headers.starts_with("HTTP/1.1 206")) << result.headers;
  EXPECT_NE(result.headers.find("Content-Range: bytes 2-5/10\r\n"), std::string::npos);
  EXPECT_EQ(server.LastUserAgent(), "QVXread/2.0.0.0");

  // The body stops at its limit.
  exchange.header_block.clear();
  exchange.body_limit = 3;
  const qvxOsHttpResult limited = qvxOsHttpSend(exchange);
  ASSERT_TRUE(limited.answered);
  EXPECT_EQ(std::string(limited.body.begin(), limited.body.end()), "012");

  // Nobody listens on the port once the server is gone.
  exchange.port = 1;
  const qvxOsHttpResult refused = qvxOsHttpSend(exchange);
  EXPECT_FALSE(refused.answered);
  EXPECT_NE(refused.error, 0u);
  EXPECT_FALSE(refused.error_text.empty());
  EXPECT_EQ(qvxOsHttpTransportName(), "WinHTTP");
}

TEST(WindowsHttpTest, ReadsARemoteFileThroughWinHttp) {
  std::string body(100000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 + i / 251);
  LoopbackServer server(body);
  qvxHttpFile file(qvxUrl("http://127.0.0.1:" + std::to_string(server.Port()) + "/slide.bin"),
                   "slide.bin", 0);
  EXPECT_EQ(file.GetSize(), body.size());
  qvxFileAccessor accessor = file.OpenRead();
  accessor.Seek(int64_t{50000});
  std::vector<uint8_t> bytes(1000);
  accessor.ReadExact(bytes, "test");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), body.substr(50000, 1000));
  EXPECT_GE(server.Requests(), 2);
  EXPECT_TRUE(server.LastUserAgent().ends_with("(Win64)")) << server.LastUserAgent();
}

// A link file handed to the read callback names a slide on the loopback server; the slide read
// through WinHTTP gives the pixels of the same file read locally.
TEST(WindowsHttpTest, ReadsARemoteSlideThroughALinkFile) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string local_path = WriteQvxiSlide(folder);
  const Bytes bytes = ReadFileBytes(local_path);
  LoopbackServer server(std::string(bytes.begin(), bytes.end()));
  const Slide local(local_path);
  ASSERT_GT(local.Id(), 0) << local.Error();
  const std::string server_url = "http://127.0.0.1:" + std::to_string(server.Port());
  // One link names the file and its size; the other neither, so that the server is asked for
  // the size and the URL names the file.
  struct Link {
    std::string target;
    std::string keys;
  };
  const Link links[] = {{"/slides/scan.qvxi?v=2",
                         "Filename=scan.qvxi\r\nFileSize=" + std::to_string(bytes.size()) + "\r\n"},
                        {"/slides/scan%20one.qvxi", ""}};
  struct Window {
    int left, top, width, height, out_width, out_height;
  };
  constexpr Window kWindows[] = {
      {0, 0, 768, 512, 192, 128}, {0, 0, 768, 512, 768, 512}, {101, 77, 300, 200, 300, 200}};
  for (const Link& link : links) {
    SCOPED_TRACE(link.target);
    const std::string text = "[Remote]\r\nURL=" + server_url + link.target + "\r\n" + link.keys;
    const int requests_before = server.Requests();
    const Slide remote("remote.qvxh", Bytes(text.begin(), text.end()));
    ASSERT_GT(remote.Id(), 0) << remote.Error();
    EXPECT_EQ(remote.Info("width"), 768);
    EXPECT_EQ(remote.Info("height"), 512);
    for (const Window& w : kWindows) {
      const Picture expected =
          local.Region(w.left, w.top, w.width, w.height, w.out_width, w.out_height);
      ASSERT_FALSE(expected.samples.empty());
      EXPECT_EQ(remote.Region(w.left, w.top, w.width, w.height, w.out_width, w.out_height),
                expected);
    }
    EXPECT_GT(server.Requests(), requests_before);
  }
  EXPECT_TRUE(server.LastUserAgent().ends_with("(Win64)")) << server.LastUserAgent();
}

}  // namespace
