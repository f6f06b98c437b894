#pragma once
// A bank sample from an audio file and back out as a WAVE file with a sampler
// ("smpl") chunk carrying its root key, pitch correction and loop.
//
// Import decodes through the audio file layer (any format it reads; at most two
// channels), keeps the file's rate and channel count, and takes root key and
// loop from the file's sampler chunk. Export writes through a temporary file
// renamed over the target, so a failed export never damages an existing file.

#include <cstdint>
#include <string>

#include "base/Streams.h"

class TSBSample;

// The sample's SampleId, or -1 after a message saying why the file was refused.
// newId: a fresh number from the owning list; else id. On failure the sample
// keeps what it held before.
int32_t ImportSampleFile(TSBSample& sample, const std::string& fileName, bool newId, bool normalize, int32_t id);
// Header, data, "smpl" chunk; answers the bytes written. With addLoop a sample
// without loop type but with loop points gets a forward loop.
int64_t WriteSampleWave(TSBSample& sample, TStream& stream, bool addLoop);
// Bytes written, 0 when the file could not be written (the reason in *error).
int64_t SaveSampleWaveFile(TSBSample& sample, const std::string& fileName, bool addLoop, std::string* error = nullptr);
// With a dialog (title "Export Sample As ...") or to fileName; true when written.
bool ExportSampleToWave(TSBSample& sample, bool showDialog, const std::string& fileName);
