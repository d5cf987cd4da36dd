// The scan decoders. A single interleaved sequential scan is decoded MCU by MCU straight into the
// output, entering only the MCU rows and columns that the region needs; every other stream
// (progressive, or sequential with components in separate scans) is decoded into whole-image
// coefficients, and its pixels are written once its scans end.

#include <algorithm>
#include <cstring>

#include "jpeg/zdc/decoder.h"
#include "kit/jpeg/block_decoder.h"

namespace {

using kit::jpeg::BitReader;

// Whole-image coefficients of multi-scan streams: at most 4 GiB of them.
constexpr uint64_t kMaxCoefficients = uint64_t{1} << 31;

constexpr std::array<int16_t, 64> kOnes = [] {
  std::array<int16_t, 64> ones{};
  ones.fill(1);
  return ones;
}();

ZdcStatus FromKit(kit::jpeg::Status status) {
  return status == kit::jpeg::Status::kOk ? ZdcStatus::kSuccess : ZdcStatus::kDataError;
}

// Data that stops before the scan does: at the end of the input, or at a marker.
ZdcStatus EndOfData(const ZdcCodecState& state) {
  if (state.reader.state.marker < 0) return state.input.EndStatus();
  return state.input.Failed() ? ZdcStatus::kFileError : ZdcStatus::kDataError;
}

// After the unit that ends a restart interval: the RSTn marker, fresh predictors and bits. Any
// restart number is taken; a marker of another kind is an error.
ZdcStatus ProcessRestart(ZdcCodecState& state, std::array<int32_t, 4>& predictors) {
  BitReader& reader = state.reader;
  if (reader.state.marker < 0) return EndOfData(state);
  state.input.TakeBack(reader);
  int marker = 0;
  if (ZdcStatus status = state.input.FindMarker(marker); status != ZdcStatus::kSuccess) {
    return status;
  }
  if (marker < 0xD0 || marker > 0xD7) return ZdcStatus::kBadRstMarker;
  reader.Reset();
  state.input.Lend(reader);
  predictors.fill(0);
  return ZdcStatus::kSuccess;
}

struct BlockOfMcu {
  int component;
  int h;
  int v;
  const kit::jpeg::HuffmanDecodeTable* dc;
  const kit::jpeg::HuffmanDecodeTable* ac;
  const int16_t* dequantise;
  int predictor;  // Index of the scan component.
};

class SequentialDecoder {
 public:
  SequentialDecoder(JPEG_PROPERTIES& properties, ZdcCodecState& state)
      : properties_(properties),
        state_(state),
        scan_(*state.scan),
        frame_(state.frame),
        writer_(state.writer),
        reader_(state.reader) {
    for (int i = 0; i < scan_.count; ++i) {
      const ZdcScanComponent& sc = scan_.components[i];
      const ZdcComponent& component = frame_.components[sc.index];
      const int16_t* dequantise = writer_.WantsQuantised()
                                      ? kOnes.data()
                                      : state.quant[component.quant_id].transposed.data();
      for (int v = 0; v < component.v; ++v) {
        for (int h = 0; h < component.h; ++h) {
          blocks_[count_] = {
              sc.index,   h, v, &state.dc_tables[sc.dc_table], &state.ac_tables[sc.ac_table],
              dequantise, i};
          list_[count_] = {
              blocks_[count_].dc, blocks_[count_].ac, dequantise, &scan_.dc_predictors[i],
              mcu_[count_],       &last_[count_],     false};
          ++count_;
        }
      }
    }
    std::memset(mcu_, 0, sizeof(mcu_));
  }

  ZdcStatus Run();

 private:
  ZdcStatus RunInterrupted();
  ZdcStatus Decode(bool output, int column);
  ZdcStatus AfterMcu();
  ZdcStatus MoveTo(int target);
  void SaveEntry(int row);
  ZdcStatus RestoreEntry(int row);

  JPEG_PROPERTIES& properties_;
  ZdcCodecState& state_;
  ZdcScan& scan_;
  const ZdcFrame& frame_;
  ZdcPixelWriter& writer_;
  BitReader& reader_;
  BlockOfMcu blocks_[10];
  // The same blocks as the block decoder takes them, into mcu_ and last_.
  kit::jpeg::BlockToDecode list_[10];
  int last_[10] = {};
  int count_ = 0;
  int current_ = 0;  // Raster index of the next MCU in the data.
  bool quantised_ = writer_.WantsQuantised();
  alignas(32) int16_t mcu_[10][64];
};

void SequentialDecoder::SaveEntry(int row) {
  ZdcMcuRowEntry& entry = state_.row_entries[row];
  entry.position = state_.input.PositionOf(reader_.next);
  entry.dc_predictors = scan_.dc_predictors;
  entry.huffman = reader_.state;
  const int count = std::max(0, entry.huffman.count);
  entry.huffman.bits = count > 0 ? entry.huffman.bits & (~0ull << (64 - count)) : 0;
}

ZdcStatus SequentialDecoder::RestoreEntry(int row) {
  const ZdcMcuRowEntry& entry = state_.row_entries[row];
  state_.input.TakeBack(reader_);
  if (!state_.input.Seek(entry.position)) return ZdcStatus::kFileError;
  state_.input.Lend(reader_);
  reader_.state = entry.huffman;
  scan_.dc_predictors = entry.dc_predictors;
  current_ = row * frame_.mcus_per_row;
  return ZdcStatus::kSuccess;
}

ZdcStatus SequentialDecoder::Decode(bool output, int column) {
  if (current_ % frame_.mcus_per_row == 0) {
    const int row = current_ / frame_.mcus_per_row;
    if (state_.row_entries[row].position == ZdcMcuRowEntry::kUnknown) SaveEntry(row);
  }
  if (ZdcStatus status = FromKit(kit::jpeg::DecodeBlocks(
          reader_, std::span<const kit::jpeg::BlockToDecode>(list_, count_), output));
      status != ZdcStatus::kSuccess) {
    return status;
  }
  if (output) {
    for (int i = 0; i < count_; ++i) {
      const BlockOfMcu& block = blocks_[i];
      if (quantised_) {
        writer_.PutQuantised(block.component, column, block.h, block.v, mcu_[i]);
      } else {
        writer_.PutBlock(block.component, column, block.h, block.v, mcu_[i], last_[i]);
      }
      kit::jpeg::ClearBlock(mcu_[i], last_[i]);
    }
  }
  return AfterMcu();
}

ZdcStatus SequentialDecoder::AfterMcu() {
  if (reader_.Overrun()) return EndOfData(state_);
  ++current_;
  const int interval = scan_.restart_interval;
  if (interval > 0 && current_ % interval == 0 &&
      current_ < frame_.mcus_per_row * frame_.mcu_rows) {
    return ProcessRestart(state_, scan_.dc_predictors);
  }
  return ZdcStatus::kSuccess;
}

// Reaches MCU `target` from the nearest known start at or before it: where the data stands, a
// saved row entry, or a restart interval of the caller's table.
ZdcStatus SequentialDecoder::MoveTo(int target) {
  const int per_row = frame_.mcus_per_row;
  int best = current_ <= target ? current_ : -1;
  int entry_row = -1;
  for (int row = target / per_row; row >= 0; --row) {
    if (state_.row_entries[row].position != ZdcMcuRowEntry::kUnknown) {
      if (row * per_row > best) {
        best = row * per_row;
        entry_row = row;
      }
      break;
    }
  }
  const int interval = scan_.restart_interval;
  int restart = -1;
  if (interval > 0 && !properties_.restart_offsets.empty()) {
    const size_t k = static_cast<size_t>(target / interval);
    if (k < properties_.restart_offsets.size() && static_cast<int>(k) * interval > best &&
        properties_.restart_offsets[k] < state_.input.Size() - properties_.start_offset) {
      best = static_cast<int>(k) * interval;
      restart = static_cast<int>(k);
    }
  }
  if (restart >= 0) {
    state_.input.TakeBack(reader_);
    if (!state_.input.Seek(properties_.start_offset + properties_.restart_offsets[restart])) {
      return ZdcStatus::kFileError;
    }
    reader_.Reset();
    state_.input.Lend(reader_);
    scan_.dc_predictors.fill(0);
    current_ = best;
  } else if (entry_row >= 0) {
    if (ZdcStatus status = RestoreEntry(entry_row); status != ZdcStatus::kSuccess) return status;
  } else if (best < 0) {
    if (ZdcStatus status = RestoreEntry(0); status != ZdcStatus::kSuccess) return status;
  }
  while (current_ < target) {
    if (ZdcStatus status = Decode(false, 0); status != ZdcStatus::kSuccess) return status;
  }
  return ZdcStatus::kSuccess;
}

ZdcStatus SequentialDecoder::Run() {
  // A scan that an interrupt stopped goes on where it stood, with or without further stops.
  if (properties_.resume_scan != 0 || scan_.started) return RunInterrupted();
  const int per_row = frame_.mcus_per_row;
  scan_.started = true;
  for (int row = writer_.first_row; row < writer_.end_row; ++row) {
    if (ZdcStatus status = MoveTo(row * per_row + writer_.first_column);
        status != ZdcStatus::kSuccess) {
      return status;
    }
    writer_.BeginRow(row);
    for (int column = writer_.first_column; column < writer_.end_column; ++column) {
      if (ZdcStatus status = Decode(true, column); status != ZdcStatus::kSuccess) return status;
    }
    writer_.EndRow(row);
  }
  writer_.Finish();
  state_.output_done = true;
  return ZdcStatus::kSuccess;
}

// Interrupt mode: the walk stops after each MCU whose pixels it has written (once the flag is
// cleared, a scan it stopped goes on here to its end without stopping). Smooth up-sampling
// writes an MCU only once its right neighbour (and for vertical smoothing the row below) is in,
// so the walk runs one column (and row) past the decoded ones, and at each stop the MCU reported
// and every MCU before it hold their final pixels.
ZdcStatus SequentialDecoder::RunInterrupted() {
  const int per_row = frame_.mcus_per_row;
  const int delay_x = writer_.DelayColumns();
  const int delay_y = writer_.DelayRows();
  const int end_column = writer_.end_column + delay_x;
  const int end_row = writer_.end_row + delay_y;
  int row = writer_.first_row;
  int column = writer_.first_column;
  if (scan_.started) {
    row = scan_.resume_row;
    column = scan_.resume_column;
    current_ = scan_.resume_mcu;
    if (row < writer_.end_row) writer_.BeginRow(row);
  }
  scan_.started = true;
  if (writer_.end_column <= writer_.first_column) row = end_row;
  for (; row < end_row; ++row, column = writer_.first_column) {
    if (column == writer_.first_column && row < writer_.end_row) writer_.BeginRow(row);
    for (; column < end_column; ++column) {
      if (row < writer_.end_row && column < writer_.end_column) {
        if (const int target = row * per_row + column; current_ != target) {
          if (ZdcStatus status = MoveTo(target); status != ZdcStatus::kSuccess) return status;
        }
        if (ZdcStatus status = Decode(true, column); status != ZdcStatus::kSuccess) return status;
      }
      const int out_column = column - delay_x;
      const int out_row = row - delay_y;
      if (out_column < writer_.first_column || out_row < writer_.first_row ||
          !writer_.WriteMcu(out_row, out_column)) {
        continue;
      }
      if (out_column == writer_.LastColumn() && out_row == writer_.LastRow()) {
        state_.output_done = true;
        return ZdcStatus::kSuccess;
      }
      if (properties_.resume_scan == 0) continue;
      properties_.roi.left = properties_.roi.right = out_column;
      properties_.roi.top = properties_.roi.bottom = out_row;
      const bool row_done = column + 1 == end_column;
      scan_.resume_row = row_done ? row + 1 : row;
      scan_.resume_column = row_done ? writer_.first_column : column + 1;
      scan_.resume_mcu = current_;
      return ZdcStatus::kInterruptSuccess;
    }
  }
  state_.output_done = true;
  return ZdcStatus::kSuccess;
}

// Progressive and separate-scan sequential data, into the coefficient buffer.
ZdcStatus DecodeCoefficients(JPEG_PROPERTIES& properties, ZdcCodecState& state) {
  ZdcScan& scan = *state.scan;
  const ZdcFrame& frame = state.frame;
  BitReader& reader = state.reader;
  if (state.coefficients.empty()) {
    // Checked before allocating: a small stream may claim a frame of 65535 x 65535. Each block
    // of each component costs at least one bit of the data still to come, the Huffman code of
    // its DC difference (T.81 F.1.2.1, G.1.2.1), so a stream too short for its blocks ends
    // before them.
    uint64_t total = 0;
    uint64_t coded = 0;
    for (const ZdcComponent& component : frame.components) {
      total += static_cast<uint64_t>(component.blocks_wide) * component.blocks_high * 64;
      coded += static_cast<uint64_t>((component.width + 7) / 8) * ((component.height + 7) / 8);
    }
    const uint64_t at = state.input.PositionOf(reader.next);
    const uint64_t left = state.input.Size() > at ? state.input.Size() - at : 0;
    if (coded > left * 8) return state.input.EndStatus();
    if (total > kMaxCoefficients) return ZdcStatus::kMemoryError;
    for (const ZdcComponent& component : frame.components) {
      state.coefficients.emplace_back(
          static_cast<size_t>(component.blocks_wide) * component.blocks_high * 64, 0);
    }
  }
  const bool single = scan.count == 1;
  const ZdcComponent& first = frame.components[scan.components[0].index];
  // A scan of one component codes its own blocks in raster order (T.81 A.2.2).
  const int units_wide = single ? (first.width + 7) / 8 : frame.mcus_per_row;
  const int units_high = single ? (first.height + 7) / 8 : frame.mcu_rows;
  const bool sequential =
      scan.ss == 0 && scan.se == 63 && scan.ah == 0 && scan.al == 0 && frame.marker != 0xC2;
  int unit = 0;
  if (scan.started) {
    unit = scan.resume_mcu;
  } else {
    reader.state.eob_run = 0;
    scan.started = true;
  }
  // Interrupt mode stops after each MCU of a scan whose units are the frame's MCUs, and after
  // each MCU row of the frame otherwise (a component of several blocks per MCU in a scan alone,
  // or an AC scan).
  const bool interrupt = properties.resume_scan != 0;
  const bool per_mcu = scan.ss == 0 && (!single || frame.components.size() == 1);
  const int rows_per_stop = single && frame.components.size() > 1 ? first.v : 1;
  auto decode = [&](int index, int block_x, int block_y) -> kit::jpeg::Status {
    const ZdcScanComponent& sc = scan.components[index];
    const ZdcComponent& component = frame.components[sc.index];
    int16_t* block = state.coefficients[sc.index].data() +
                     (static_cast<size_t>(block_y) * component.blocks_wide + block_x) * 64;
    const auto& dc = state.dc_tables[sc.dc_table];
    const auto& ac = state.ac_tables[sc.ac_table];
    int32_t& predictor = scan.dc_predictors[index];
    if (sequential) {
      int last;
      std::memset(block, 0, 128);
      return kit::jpeg::DecodeBlock(reader, dc, ac, kOnes.data(), predictor, block, last);
    }
    if (scan.ss == 0) {
      return scan.ah == 0 ? kit::jpeg::DecodeDcFirst(reader, dc, scan.al, predictor, block)
                          : kit::jpeg::DecodeDcRefine(reader, scan.al, block);
    }
    return scan.ah == 0 ? kit::jpeg::DecodeAcFirst(reader, ac, scan.ss, scan.se, scan.al, block)
                        : kit::jpeg::DecodeAcRefine(reader, ac, scan.ss, scan.se, scan.al, block);
  };
  const int total = units_wide * units_high;
  // The loop runs to the next stop, so that it checks for none itself.
  const int units_per_stop = per_mcu ? 1 : rows_per_stop * units_wide;
  const int stop =
      interrupt ? std::min(total, (unit / units_per_stop + 1) * units_per_stop) : total;
  for (; unit < stop; ++unit) {
    const int x = unit % units_wide;
    const int y = unit / units_wide;
    if (single) {
      if (ZdcStatus status = FromKit(decode(0, x, y)); status != ZdcStatus::kSuccess) return status;
    } else {
      for (int i = 0; i < scan.count; ++i) {
        const ZdcComponent& component = frame.components[scan.components[i].index];
        for (int v = 0; v < component.v; ++v) {
          for (int h = 0; h < component.h; ++h) {
            if (ZdcStatus status = FromKit(decode(i, x * component.h + h, y * component.v + v));
                status != ZdcStatus::kSuccess) {
              return status;
            }
          }
        }
      }
    }
    if (reader.Overrun()) return EndOfData(state);
    const int done = unit + 1;
    if (scan.restart_interval > 0 && done % scan.restart_interval == 0 && done < total) {
      // An end-of-band run never crosses a restart marker (T.81 G.1.2.2).
      reader.state.eob_run = 0;
      if (ZdcStatus status = ProcessRestart(state, scan.dc_predictors);
          status != ZdcStatus::kSuccess) {
        return status;
      }
    }
  }
  if (unit < total) {
    const int last = unit - 1;
    properties.roi.left = properties.roi.right =
        per_mcu ? last % units_wide : frame.mcus_per_row - 1;
    properties.roi.top = properties.roi.bottom = last / units_wide / rows_per_stop;
    scan.resume_mcu = unit;
    return ZdcStatus::kInterruptSuccess;
  }
  return ZdcStatus::kSuccess;
}

}  // namespace

ZdcStatus zdcDecodeScan(JPEG_PROPERTIES& properties, ZdcCodecState& state) {
  ZdcScan& scan = *state.scan;
  const ZdcFrame& frame = state.frame;
  if (!scan.started) {
    state.input.Lend(state.reader);
    state.reader.Reset();
  }
  const bool streaming = !state.coefficient_mode && state.scans_decoded == 0 &&
                         frame.marker != 0xC2 &&
                         scan.count == static_cast<int>(frame.components.size());
  ZdcStatus status;
  if (streaming) {
    if (state.row_entries.size() != static_cast<size_t>(frame.mcu_rows)) {
      state.row_entries.assign(static_cast<size_t>(frame.mcu_rows), ZdcMcuRowEntry{});
    }
    SequentialDecoder decoder(properties, state);
    status = decoder.Run();
  } else {
    state.coefficient_mode = true;
    status = DecodeCoefficients(properties, state);
  }
  if (status == ZdcStatus::kInterruptSuccess) return status;
  // A code that the tables lack, read from the padding behind data that ended, is the end.
  if (status == ZdcStatus::kDataError && state.reader.Overrun()) status = EndOfData(state);
  state.input.TakeBack(state.reader);
  if (status != ZdcStatus::kSuccess) return status;
  ++state.scans_decoded;
  properties.progressive = state.coefficient_mode ? static_cast<uint32_t>(state.scans_decoded) : 0;
  // A region needs nothing after its scan.
  if (streaming && !state.region.Empty()) return ZdcStatus::kRoiSuccess;
  return ZdcStatus::kSuccess;
}

ZdcStatus zdcOutputCoefficients(JPEG_PROPERTIES& properties, ZdcCodecState& state) {
  const ZdcFrame& frame = state.frame;
  ZdcPixelWriter& writer = state.writer;
  alignas(32) int16_t block[64];
  const int start = state.output_row >= 0 ? state.output_row : writer.first_row;
  state.output_row = -1;
  for (int row = start; row < writer.end_row; ++row) {
    writer.BeginRow(row);
    for (int column = writer.first_column; column < writer.end_column; ++column) {
      for (size_t c = 0; c < frame.components.size(); ++c) {
        const ZdcComponent& component = frame.components[c];
        const int16_t* dequantise = state.quant[component.quant_id].transposed.data();
        for (int v = 0; v < component.v; ++v) {
          for (int h = 0; h < component.h; ++h) {
            const int16_t* stored =
                state.coefficients[c].data() +
                ((static_cast<size_t>(row) * component.v + v) * component.blocks_wide +
                 static_cast<size_t>(column) * component.h + h) *
                    64;
            if (writer.WantsQuantised()) {
              writer.PutQuantised(static_cast<int>(c), column, h, v, stored);
              continue;
            }
            bool ac = false;
            for (int i = 0; i < 64; ++i) {
              block[i] = static_cast<int16_t>(stored[i] * dequantise[i]);
              ac = ac || (i > 0 && stored[i] != 0);
            }
            writer.PutBlock(static_cast<int>(c), column, h, v, block, ac ? 64 : 1);
          }
        }
      }
    }
    const int written = writer.EndRow(row);
    // Interrupt mode stops after each MCU row written, but for the last.
    const bool last = written == writer.LastRow();
    if (properties.resume_scan != 0 && written >= 0 && !last) {
      properties.roi.left = properties.roi.right = writer.end_column - 1;
      properties.roi.top = properties.roi.bottom = written;
      state.output_row = row + 1;
      return ZdcStatus::kInterruptSuccess;
    }
  }
  writer.Finish();
  state.output_done = true;
  return state.region.Empty() ? ZdcStatus::kSuccess : ZdcStatus::kRoiSuccess;
}
