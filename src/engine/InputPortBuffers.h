#pragma once
// Live audio input for the synth: one ring of 32-bit floats per audio input
// port, a converter per port that turns the drivers' input blocks into float
// stereo at the port rate, and the reading side the render copies from.
// All buffers are made at creation or Setup; converting and writing allocate nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/DSPBase.h"
#include "engine/SPDriver.h"

struct TSoundEngineClient;

// An input block as a driver delivers it.
struct TSPInputBlock {
  const void* Data = nullptr;
  int32_t ValueCount = 0;  // samples, both channels counted
  int32_t ByteCount = 0;
  const TSPWaveFormat* Format = nullptr;
  int32_t PortIndex = 0;
};

// The reader's request: a destination, a value count, a byte count, a port.
struct TSPPortReadRequest {
  float* Buffer = nullptr;
  int32_t ValueCount = 0;
  int32_t ByteCount = 0;
  int32_t PortIndex = 0;
};

TSPWaveFormat MakePCMWaveFormat(int32_t channels, int32_t rate, int32_t bits);

class TCustomPortBuffers;

class TCustomBuffer {
 public:
  TCustomBuffer(TCustomPortBuffers* owner, int32_t ringLength, int32_t writeStart);
  virtual ~TCustomBuffer() = default;
  void Write(const float* values, int32_t n);
  void Read(float* dest, int32_t n, int32_t bytes) const;
  void Advance(int32_t n);

  TCustomPortBuffers* Owner;
  bool HasData = false;
  int64_t WriteTotal = 0;
  int64_t ReadTotal = 0;
  int32_t WriteIndex = 0;
  int32_t ReadIndex = 0;
  std::vector<float> Ring;
};

class TPortBuffer : public TCustomBuffer {
 public:
  using TCustomBuffer::TCustomBuffer;
};

class TDSPAudioConverter : public TDSPControl {
 public:
  TDSPAudioConverter(const TSPWaveFormat* target, int32_t longestMs);
  bool Prepare();
  // Converts one block into Output; answers false when nothing was produced.
  bool Convert(const TSPInputBlock& block);

  const TSPWaveFormat* Target;
  int32_t LongestMs;
  std::vector<float> Output;
  std::vector<float> WorkLeft, WorkRight;
  int32_t OutputCount = 0;
  int32_t OutputBytes = 0;
  int32_t LastPort = -1;
};

class TAudioInPortConverters {
 public:
  void Setup(int32_t count, int32_t rate, int32_t channels, int32_t bits);
  TSPWaveFormat Target;
  std::vector<std::unique_ptr<TDSPAudioConverter>> Converters;
};

class TCustomPortBuffers : public TDSPControl {
 public:
  explicit TCustomPortBuffers(TSoundEngineClient* client);
  static constexpr int32_t kRingLength = 64000;

  void FreeBuffers() override;
  void CreateBuffers();
  void InputBlock(const TSPInputBlock& block);
  void ReadPort(const TSPPortReadRequest& request) const;
  void AdvanceAll(int32_t n);

  TSoundEngineClient* Client;
  TAudioInPortConverters Converters;
  TSPWaveFormat PortFormat;
  int32_t PortCount = 0;
  std::vector<std::unique_ptr<TPortBuffer>> Ports;
};

class TInPortBuffers : public TCustomPortBuffers {
 public:
  using TCustomPortBuffers::TCustomPortBuffers;
};
