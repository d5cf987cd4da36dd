// The tagged value that every named datum of the library travels in: parameters, results,
// metadata, key-file and XML values. Conversions between the kinds are range-checked and fail
// with qvxException; texts read as numbers accept ',' or '.' as the decimal point.

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/buffer.h"

enum class qvxVariantType : uint32_t {
  kEmpty = 0,
  kInteger = 1,
  kFloat = 2,
  kText = 3,
  kBinary = 4
};

class qvxVariant {
 public:
  qvxVariant() = default;
  qvxVariant(int8_t value) { SetInt(value); }
  qvxVariant(int16_t value) { SetInt(value); }
  qvxVariant(int32_t value) { SetInt(value); }
  qvxVariant(long value) { SetInt(static_cast<int64_t>(value)); }
  qvxVariant(long long value) { SetInt(static_cast<int64_t>(value)); }
  qvxVariant(uint8_t value) { SetInt(value); }
  qvxVariant(uint16_t value) { SetInt(value); }
  qvxVariant(uint32_t value) { SetInt(value); }
  qvxVariant(unsigned long value) { SetInt(static_cast<uint64_t>(value)); }
  qvxVariant(unsigned long long value) { SetInt(static_cast<uint64_t>(value)); }
  qvxVariant(float value) { SetFloat(value); }
  qvxVariant(double value) { SetDouble(value); }
  qvxVariant(bool value) { SetBool(value); }
  qvxVariant(const std::string& text) { SetText(text); }
  qvxVariant(std::string&& text) { SetText(std::move(text)); }
  qvxVariant(const char* text) { SetText(text); }
  explicit qvxVariant(const qvxBuffer& buffer) { SetBuffer(buffer); }

  qvxVariant(const qvxVariant& other) = default;
  qvxVariant(qvxVariant&& other) noexcept = default;
  qvxVariant& operator=(const qvxVariant& other) = default;
  qvxVariant& operator=(qvxVariant&& other) noexcept = default;

  void SetBool(bool value) { value_ = int64_t{value ? 1 : 0}; }
  void SetInt(int64_t value) { value_ = value; }
  // Kept bit for bit: values of 2^63 and above read back as negative.
  void SetInt(uint64_t value) { value_ = static_cast<int64_t>(value); }
  void SetInt(int32_t value) { value_ = int64_t{value}; }
  void SetInt(uint32_t value) { value_ = int64_t{value}; }
  void SetInt(int16_t value) { value_ = int64_t{value}; }
  void SetInt(uint16_t value) { value_ = int64_t{value}; }
  void SetInt(int8_t value) { value_ = int64_t{value}; }
  void SetInt(uint8_t value) { value_ = int64_t{value}; }
  void SetFloat(float value) { value_ = double{value}; }
  void SetDouble(double value) { value_ = value; }
  void SetText(std::string text) { value_ = std::move(text); }
  void SetText(const char* text) { value_ = std::string(text ? text : ""); }
  void SetBuffer(const qvxBuffer& buffer);
  void Clear() { value_ = std::monostate{}; }

  qvxVariantType GetType() const { return static_cast<qvxVariantType>(value_.index()); }
  bool IsEmpty() const { return GetType() == qvxVariantType::kEmpty; }
  bool HasValue() const { return !IsEmpty(); }

  int64_t ToInt64() const;
  int32_t ToInt() const;     // code 9 outside the int range
  uint16_t ToWord() const;   // code 9 outside 0..65535
  uint32_t ToDword() const;  // code 9 outside 0..4294967295
  double ToDouble() const;
  float ToFloat() const;
  bool ToBool() const;
  std::string ToString() const;
  qvxBuffer ToBuffer() const;  // code 10 unless binary

  explicit operator int64_t() const { return ToInt64(); }
  explicit operator int32_t() const { return ToInt(); }
  explicit operator uint16_t() const { return ToWord(); }
  explicit operator uint32_t() const { return ToDword(); }
  explicit operator double() const { return ToDouble(); }
  explicit operator float() const { return ToFloat(); }
  explicit operator bool() const { return ToBool(); }

  // Compares in the type of the left operand; the right one is converted first, so its failing
  // conversion is the one reported. Two binary values are equal when their bytes are.
  bool operator==(const qvxVariant& other) const;
  bool operator!=(const qvxVariant& other) const { return !(*this == other); }

 private:
  // The buffer sits behind a pointer so that copies are deep and a variant stays small.
  struct BufferBox {
    std::unique_ptr<qvxBuffer> buffer;
    BufferBox() = default;
    explicit BufferBox(const qvxBuffer& source) : buffer(std::make_unique<qvxBuffer>(source)) {}
    BufferBox(const BufferBox& other)
        : buffer(other.buffer ? std::make_unique<qvxBuffer>(*other.buffer) : nullptr) {}
    BufferBox(BufferBox&&) noexcept = default;
    BufferBox& operator=(const BufferBox& other) {
      if (this != &other) {
        buffer = other.buffer ? std::make_unique<qvxBuffer>(*other.buffer) : nullptr;
      }
      return *this;
    }
    BufferBox& operator=(BufferBox&&) noexcept = default;
  };

  [[noreturn]] static void FailBinary();
  void CheckBinary() const;
  std::span<const uint8_t> BinaryBytes() const;

  std::variant<std::monostate, int64_t, double, std::string, BufferBox> value_;
};

// The decimal point of the user's default locale, read once per process.
char qvxDecimalPoint();
