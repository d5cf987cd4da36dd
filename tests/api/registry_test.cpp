// Use counts of open images, and requests from several threads at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/exception.h"
#include "api/host.h"
#include "api/image_registry.h"
#include "image/mandelbrot_image.h"
#include "qvxread.h"

namespace {

int32_t CodeOf(auto operation) {
  try {
    operation();
  } catch (const qvxrException& error) {
    return error.GetValue();
  }
  return 0;
}

TEST(ImageRegistry, AnImageInUseStaysOpen) {
  qvxrImageRegistry registry;
  const int32_t id = registry.Add(std::make_unique<qvxMandelbrotImage>(qvxSize{8, 8}));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(CodeOf([&] { registry.Release(id); }), QVXR_ERROR_IMAGE_NOT_IN_USE);
  {
    qvxrImageUse use(registry, id);
    qvxrImageUse again(registry, id);
    EXPECT_EQ(CodeOf([&] { registry.Close(id); }), QVXR_ERROR_IMAGE_IN_USE);
  }
  EXPECT_EQ(CodeOf([&] { registry.Close(id); }), 0);
  EXPECT_EQ(CodeOf([&] { registry.Close(id); }), QVXR_ERROR_INVALID_IMAGE_ID);
  EXPECT_EQ(CodeOf([&] { registry.Acquire(id); }), QVXR_ERROR_INVALID_IMAGE_ID);
  EXPECT_EQ(registry.Add(std::make_unique<qvxMandelbrotImage>(qvxSize{8, 8})), 2);
}

TEST(ImageRegistry, TheTextsOfUseCountFailures) {
  EXPECT_EQ(qvxrException(qvxrCode::kImageInUse, "3").GetMessage(), "Image in use (3)");
  EXPECT_EQ(qvxrException(qvxrCode::kImageNotInUse, "3").GetMessage(), "Image not in use (3)");
  EXPECT_EQ(qvxrException(qvxrCode::kInvalidRequestType, "9").GetMessage(),
            "Invalid request type (9)");
  EXPECT_EQ(qvxrException(-14).GetMessage(), "Unknown error");
  EXPECT_EQ(qvxrException(1).GetMessage(), "Unknown error");
}

// Threads read regions of one image while another tries to close it. A close fails with -9
// while a region is read; once it succeeds, later regions find no image. Nothing else happens.
TEST(ImageRegistry, RequestsOnOneImageRunAtOnce) {
  TestImage image(512, 512);
  ASSERT_GT(image.Id(), 0);
  std::atomic<int> running{4};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        Request region(QVXR_REQUEST_REGION);
        region.Set("ImageID", image.Id()).Set("left", 16 * t).Set("top", i);
        region.Set("sourcewidth", 256).Set("sourceheight", 256).Set("width", 128);
        region.Set("height", 128);
        const int32_t code = region.Execute();
        if (code == 0 ? region.Int64("buffersize") != 128 * 128 * 3
                      : code != QVXR_ERROR_INVALID_IMAGE_ID) {
          ++wrong;
        }
      }
      --running;
    });
  }
  Request close(QVXR_REQUEST_CLOSE_IMAGE);
  close.Set("ImageID", image.Id());
  bool closed = false;
  while (running > 0 && !closed) {
    const int32_t code = close.Execute();
    EXPECT_TRUE(code == 0 || code == QVXR_ERROR_IMAGE_IN_USE) << code;
    closed = code == 0;
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
}

// Host threads that create, use and free requests of their own, and call with ids that are no
// request, at once: every id is given out once, and every thread reads back its own outcomes.
TEST(RequestRegistry, ThreadsOnRequestsOfTheirOwnReadTheirOwnOutcomes) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::vector<std::vector<int32_t>> ids(kThreads);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        Request request(QVXR_REQUEST_IMAGE_INFO);
        ids[t].push_back(request.Id());
        // An image id of the thread's own, so that the recorded text tells whose it is.
        const int32_t image = 1000000 + 1000 * t + i;
        request.Set("ImageID", image);
        if (request.Execute() != QVXR_ERROR_INVALID_IMAGE_ID ||
            request.LastText() != "Invalid image ID (" + std::to_string(image) + ")") {
          ++wrong;
        }
        const int32_t stray = 2000000000 - 1000 * t - i;
        if (qvxrExecuteRequest(stray) != QVXR_ERROR_INVALID_REQUEST_ID ||
            qvxrGetLastErrorCode(stray) != QVXR_ERROR_INVALID_REQUEST_ID) {
          ++wrong;
        }
        if (request.Set("ImageID", 0).LastCode() != 0 || request.LastText() != "Success") ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  std::vector<int32_t> all;
  for (const std::vector<int32_t>& own : ids) all.insert(all.end(), own.begin(), own.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_GT(all.front(), 0);
  // Freed with their requests, the ids read as never used.
  EXPECT_EQ(qvxrGetLastErrorCode(all.back()), QVXR_ERROR_INVALID_REQUEST_ID);
}

}  // namespace
