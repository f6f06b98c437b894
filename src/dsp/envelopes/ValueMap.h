#pragma once
// Value maps: a drawn table of 128 values 0..1 read by index or by a 0..1
// position (key maps, velocity maps, harmonic tables), and the .map format.
//
// Threads: edited and loaded on the GUI thread; GetValue/GetValueAt read only
// and may run on the audio thread. Short texts keep the stored 8-bit bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Streams.h"

class TValueMap {
 public:
  TValueMap();
  virtual ~TValueMap() = default;
  TValueMap(const TValueMap&) = delete;
  TValueMap& operator=(const TValueMap&) = delete;

  virtual void Clear();
  virtual void Reset();
  // Answers the bytes written.
  virtual int64_t SaveToStream(TStream& stream) const;
  // Answers the bytes read; 0 without the tag (map and position unchanged).
  // A cut or lying stream throws EStreamError and changes nothing.
  virtual int64_t LoadFromStream(TStream& stream);
  virtual bool IsDefault() const;
  virtual float GetValue(int32_t index) const;
  virtual double GetValueAt(double x) const;

  float GetInterpolated(float x) const;
  bool IsStepIndex(int32_t index) const;
  bool InRange(int16_t first, int16_t second) const;
  void Assign(const TValueMap* source);
  void SetCaption(const std::string& text);
  void Smooth(int32_t mode, int32_t passes);
  void ApplyShape(int32_t kind);
  void ApplyShape(int32_t kind, uint32_t seed);

  void SaveToFile(const std::string& fileName) const;  // throws EStreamError
  bool LoadFromFile(const std::string& fileName);      // false: missing; throws on damage
  bool CopyToClipboard() const;
  bool PasteFromClipboard();
  static bool HasClipboard();
  bool OpenDialog(void* owner);
  bool SaveDialog(void* owner);

  uint8_t KeyMin = 0, VelMax = 127, VelMin = 0, KeyMax = 127;
  std::string Caption;
  uint8_t Interpolate = 0;
  int32_t HarmonicFunc = 0;
  int32_t HarmonicScaleHigh = 0;
  int32_t HarmonicMode = 0;
  int32_t Step = 0;
  float DefaultValue = 0.0f;
  int32_t ByteSize = 512;
  int32_t Count = 128;
  std::vector<float> Values;
  uint8_t Signed = 0;
  uint8_t AcceptSigned = 1;
  uint8_t AcceptRange = 1;
  int32_t Range = 1;
  std::string DialogFilter = "Map Files(*.map)|*.map";
  std::string DefaultExt = "map";

 protected:
  // The value Clear leaves at index i, which a reader keeps for values not stored.
  virtual float ClearedValue(int32_t) const { return DefaultValue; }
  // What a stream holds, read before anything is changed.
  struct TImage {
    uint8_t Signed = 0, Interpolate = 0;
    int32_t Range = 1;
    int8_t Step = 0;
    uint8_t KeyMin = 0, KeyMax = 127, VelMin = 0, VelMax = 127;
    std::string Caption;
    std::vector<float> Values;
    bool HasHarmonics = false;
    uint8_t Mode = 0, Func = 0, ScaleHigh = 0;
  };
  // Reads the base part; false without the tag (position restored).
  bool ReadImage(TStream& stream, TImage& image) const;
  void ApplyImage(const TImage& image);
};

class TUnsignedValueMap : public TValueMap {
 public:
  TUnsignedValueMap();
  void Reset() override;
  bool IsDefault() const override;
};

class TSignedValueMap : public TValueMap {
 public:
  TSignedValueMap();
  void Reset() override;
  bool IsDefault() const override;
};

class THarmonicsValueMap : public TSignedValueMap {
 public:
  THarmonicsValueMap();
  void Clear() override;
  int64_t SaveToStream(TStream& stream) const override;
  int64_t LoadFromStream(TStream& stream) override;
  bool IsDefault() const override;

 protected:
  float ClearedValue(int32_t i) const override { return i == 0 ? 1.0f : DefaultValue; }
};

void SetValueMapFolder(const std::string& folder);
std::string ValueMapFolder();
std::string ValueMapClipboardFile();
// A short header summary of a .map file, for tools; throws EStreamError.
std::string DescribeValueMapFile(const std::string& fileName);
