/*
 * Presents a JACK server's sound cards to the engine as its ASIO driver: it lists the cards, opens
 * a client with one port per card channel, and moves audio between those ports and the engine. The
 * GUI side opens the client, sizes the buffers, activates and wires the ports; JACK's thread then
 * enters through ProcessCallback, hands input pairs to the engine and pulls output through a ring.
 * Stopped, InSwitch_ and BufferSizeChanged_ keep that thread off the buffers while they are
 * replaced. Server shutdown and changes of block size or rate are passed to the GUI thread, which
 * does the rebuilding in OnServerGone.
 */
#include "engine/AsioDriver.h"

#include <jack/jack.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>

#include "base/IniFile.h"
#include "base/CodePages.h"
#include "base/RealTime.h"
#include "base/UiServices.h"
#include "engine/SoundEngine.h"

namespace {

// Empty until SetAsioSetupDialog installs one; ShowSetupDialog then answers false.
std::function<bool(TSPASIODriver&)> g_asioDialog;
// One flag for the whole process, held while OnServerGone rebuilds for a new block size or rate,
// so that the rebuild cannot be entered a second time from inside itself.
std::atomic<bool> g_resetRunning{false};

// Builds the settings key of one stored device: index 7 with suffix "_NAME" gives "DEV007_NAME".
// WriteSettings and SettingsMatchDevices must build it alike.
std::string DevKey(int i, const char* suffix) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "DEV%03d", i);
  return std::string(buf) + suffix;
}

// The client is kept as an untyped pointer in the class; this is the way back to JACK's type.
jack_client_t* AsClient(void* p) { return static_cast<jack_client_t*>(p); }

// The device's physical-side audio ports: playback (our outputs) or capture.
std::vector<std::string> DevicePorts(jack_client_t* c, const std::string& device, bool playback) {
  std::vector<std::string> out;
  // JACK names directions from the port's own side: a card's playback port receives audio, so it
  // carries JackPortIsInput, and its capture port JackPortIsOutput.
  const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_AUDIO_TYPE, playback ? JackPortIsInput : JackPortIsOutput);
  if (!ports) return out;
  // The colon belongs to the prefix, so that device "system" does not also match the ports of a
  // client called "system2".
  const std::string prefix = device + ":";
  for (const char** p = ports; *p; ++p)
    if (std::strncmp(*p, prefix.c_str(), prefix.size()) == 0) out.emplace_back(*p);
  // The array comes from JACK and has to go back through jack_free, after the names have been
  // copied.
  jack_free(ports);
  return out;
}

}  // namespace

void SetAsioSetupDialog(std::function<bool(TSPASIODriver&)> dialog) { g_asioDialog = std::move(dialog); }

// Asks JACK which clients own physical ports, then takes channel counts from RtAudio for those
// devices. Without a server the result is an empty list, not an error. The order matters to
// callers, since DriverIndex is a position in this list.
std::vector<TAsioDriverEntry> ListAsioDrivers() {
  std::vector<TAsioDriverEntry> list;
  // The devices are the clients with physical ports (the server's cards); other
  // programs' clients, ours among them, come and go between starts, and a list
  // holding them would no longer match the stored one next time.
  std::set<std::string> devices;
  jack_status_t status{};
  if (jack_client_t* c = jack_client_open("zarvo-list", JackNoStartServer, &status)) {
    if (const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical)) {
      for (const char** p = ports; *p; ++p) {
        const std::string name = *p;
        // A port's full name is "client:port", so "system:playback_1" yields "system"; the set
        // folds a card's many ports into one entry.
        devices.insert(name.substr(0, name.find(':')));
      }
      jack_free(ports);
    }
    jack_client_close(c);
  }
  try {
    RtAudio audio(RtAudio::UNIX_JACK);
    audio.showWarnings(false);
    const unsigned n = audio.getDeviceCount();
    for (unsigned i = 0; i < n; ++i) {
      const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
      if (!info.probed) continue;
      // The filter applies only if physical ports were found; with none known, every probed device
      // is listed.
      if (!devices.empty() && devices.count(info.name) == 0) continue;
      list.push_back(TAsioDriverEntry{info.name.substr(0, 512), info.inputChannels, info.outputChannels});
    }
  } catch (const std::exception&) {
  }
  return list;
}

// Joins channel names two by two. Three channels a, b, c give "a / b" and then "c" for inputs or
// "c / " for outputs, so an odd last channel still gets a pair of its own.
std::vector<std::string> ChannelPairNames(const std::vector<std::string>& ch, bool outputs) {
  std::vector<std::string> pairs;
  for (size_t i = 0; i < ch.size(); i += 2) {
    if (i + 1 < ch.size())
      pairs.push_back(ch[i] + " / " + ch[i + 1]);
    else
      pairs.push_back(outputs ? ch[i] + " / " : ch[i]);
  }
  return pairs;
}

TSPASIODriver::TSPASIODriver(TSPSoundEngine* owner) : TSPAudioDriver(owner) {
  // A placeholder format until a client is open; RefreshFormat then replaces it with the server's
  // rate.
  WaveFormat = MakePCMWaveFormat(2, 44100, 32);
  ServerGoneFlag_.Handler = MakePostHandler<TSPASIODriver, &TSPASIODriver::OnServerGone>(this);
  WatchGuiFlag(&ServerGoneFlag_);
}

// The client is closed first, so that JACK can no longer raise the flag or post; then the flag is
// unwatched and posts already queued are cancelled, or OnServerGone could run on a destroyed
// object.
TSPASIODriver::~TSPASIODriver() {
  Stopped = true;
  Destroying = true;
  TSPASIODriver::Close();
  UnwatchGuiFlag(&ServerGoneFlag_);
  CancelPostsOf(MakePostHandler<TSPASIODriver, &TSPASIODriver::OnServerGone>(this));
}

// Only lists the devices. The JACK client itself is made later, by LoadDriver, Probe or
// StartOutput.
void TSPASIODriver::Open() {
  DriverList = ListAsioDrivers();
  Opened = true;
}

void TSPASIODriver::Close() {
  Stopped = true;
  CloseClient();
  std::vector<TXInChannel> none;
  SwapInputPairs(none);
  OutputRunning = InputRunning = false;
  Opened = false;
}

void TSPASIODriver::ReadSettings() {
  TIniFile f(SoundEngineSettingsFileName());
  DriverIndex = f.ReadInteger("ASIO", "DRIVERINDEX", 0);
  // Negative values are raised to 0 here; a pair beyond the card's channels is caught in
  // RenderOutput. DriverIndex is taken as stored and checked in OpenClient.
  OutputPair = std::max(0, f.ReadInteger("ASIO", "OUTPUTCHANNEL", 0));
}

void TSPASIODriver::WriteSettings() {
  if (!SoundEngineSystemFolderExists()) return;
  TIniFile f(SoundEngineSettingsFileName());
  f.WriteInteger("ASIO", "DRIVERINDEX", DriverIndex);
  // The count and names are stored beside the index because the index means something only for
  // this very list; SettingsMatchDevices compares them at a later start.
  f.WriteInteger("ASIO", "DEVICECOUNT", static_cast<int>(DriverList.size()));
  for (size_t i = 0; i < DriverList.size(); ++i)
    f.WriteString("ASIO", DevKey(static_cast<int>(i), "_NAME"), DriverList[i].Name);
  f.WriteInteger("ASIO", "OUTPUTCHANNEL", OutputPair);
  f.UpdateFile();
}

// True only if count, names and order all agree with the stored list. Two cards that swapped
// places fail the test, since the stored DriverIndex would then pick the other one.
bool TSPASIODriver::SettingsMatchDevices() {
  TIniFile f(SoundEngineSettingsFileName());
  if (f.ReadInteger("ASIO", "DEVICECOUNT", 0) != static_cast<int>(DriverList.size())) return false;
  for (size_t i = 0; i < DriverList.size(); ++i)
    if (f.ReadString("ASIO", DevKey(static_cast<int>(i), "_NAME"), "") != DriverList[i].Name) return false;
  return true;
}

bool TSPASIODriver::ShowSetupDialog() { return g_asioDialog ? g_asioDialog(*this) : false; }

// Empty without an open client, so callers that need the name must ask before CloseClient.
std::string TSPASIODriver::LoadedName() const {
  if (!Client_ || DriverIndex < 0 || DriverIndex >= static_cast<int32_t>(DriverList.size())) return "";
  return DriverList[static_cast<size_t>(DriverIndex)].Name;
}

// Replaces any present client with one for the chosen device, ports registered and callbacks set
// but not yet activated: no audio runs until StartOutput. On failure it returns false with the
// reason in why, and no client is left open.
bool TSPASIODriver::OpenClient(std::string& why) {
  CloseClient();
  // Cleared after CloseClient, which reads Lost to decide whether the old client's connections can
  // still be asked for.
  Lost = false;
  if (DriverList.empty()) DriverList = ListAsioDrivers();
  if (DriverIndex < 0 || DriverIndex >= static_cast<int32_t>(DriverList.size())) {
    why = DriverList.empty() ? "no JACK server is running" : "the chosen device is not present";
    return false;
  }
  jack_status_t status{};
  jack_client_t* c = jack_client_open(ClientName.c_str(), JackNoStartServer, &status);
  if (!c) {
    why = "no JACK server is running";
    return false;
  }
  // Stored before the ports are registered, so that the failure path below can release everything
  // through CloseClient.
  Client_ = c;
  const std::string device = DriverList[static_cast<size_t>(DriverIndex)].Name;
  OutputNames.clear();
  InputNames.clear();
  for (const auto& p : DevicePorts(c, device, true)) OutputNames.push_back(p.substr(p.find(':') + 1));
  for (const auto& p : DevicePorts(c, device, false)) InputNames.push_back(p.substr(p.find(':') + 1));
  // A device without playback ports still gets two outputs, which leaves the engine a stereo pair
  // to render into.
  if (OutputNames.empty()) OutputNames = {"out 1", "out 2"};
  for (size_t i = 0; i < OutputNames.size(); ++i) {
    const std::string n = "out " + std::to_string(i + 1);
    OutPorts_.push_back(jack_port_register(c, n.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
  }
  for (size_t i = 0; i < InputNames.size(); ++i) {
    const std::string n = "in " + std::to_string(i + 1);
    InPorts_.push_back(jack_port_register(c, n.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
  }
  // jack_port_register returns null when it fails; one such port in the lists would reach
  // jack_port_get_buffer on the audio thread.
  if (std::find(OutPorts_.begin(), OutPorts_.end(), nullptr) != OutPorts_.end() ||
      std::find(InPorts_.begin(), InPorts_.end(), nullptr) != InPorts_.end()) {
    why = "the JACK server refused our ports";
    CloseClient();
    return false;
  }
  // Sized here so that ProcessCallback can fill them by index without allocating.
  InPtrs_.assign(InPorts_.size(), nullptr);
  OutPtrs_.assign(OutPorts_.size(), nullptr);
  // Read before the callbacks are set: the block size and rate callbacks compare with these values
  // and post only a real change.
  BufferSize_ = static_cast<int32_t>(jack_get_buffer_size(c));
  HostRate_ = static_cast<int32_t>(jack_get_sample_rate(c));
  // JACK wants its callbacks set while the client is inactive, so this has to precede
  // jack_activate in StartOutput.
  jack_set_process_callback(c, [](jack_nframes_t n, void* s) { return ProcessCallback(n, s); }, this);
  jack_on_info_shutdown(c, [](jack_status_t code, const char* reason, void* s) { ShutdownCallback(code, reason, s); },
                        this);
  jack_set_buffer_size_callback(c, [](jack_nframes_t n, void* s) { return BufferSizeCallback(n, s); }, this);
  jack_set_sample_rate_callback(c, [](jack_nframes_t n, void* s) { return SampleRateCallback(n, s); }, this);
  return true;
}

void TSPASIODriver::CloseClient() {
  if (!Client_) return;
  // Must come before jack_deactivate, which drops every connection. A lost server can't be asked,
  // so then nothing is recorded.
  if (Active_ && !Lost) KeepConnections();
  jack_client_t* c = AsClient(Client_);
  Client_ = nullptr;
  Active_ = false;
  jack_deactivate(c);
  jack_client_close(c);
  // Emptied only after the client is closed, because ProcessCallback walks these lists.
  InPorts_.clear();
  OutPorts_.clear();
}

// Records each connection as our port's short name and the other side's full name. The short name
// lacks the client part, so it still fits if the next client is given another name.
void TSPASIODriver::KeepConnections() {
  jack_client_t* c = AsClient(Client_);
  Kept_.clear();
  KeptDevice_ = LoadedName();
  for (const auto* ports : {&InPorts_, &OutPorts_})
    for (void* p : *ports) {
      auto* port = static_cast<jack_port_t*>(p);
      const char** others = jack_port_get_all_connections(c, port);
      if (!others) continue;
      for (const char** o = others; *o; ++o) Kept_.emplace_back(jack_port_short_name(port), *o);
      jack_free(others);
    }
}

// Sets up the state a client would supply, without a server, so BufferSwitch can be called
// directly. The format is set by hand because RefreshFormat does nothing without a client.
void TSPASIODriver::SetHostForTest(int32_t bufferSize, int32_t rate, int32_t ins, int32_t outs) {
  BufferSize_ = bufferSize;
  HostRate_ = rate;
  InputNames.clear();
  OutputNames.clear();
  for (int32_t i = 0; i < ins; ++i) InputNames.push_back("In " + std::to_string(i + 1));
  for (int32_t i = 0; i < outs; ++i) OutputNames.push_back("Out " + std::to_string(i + 1));
  CachedRate = -1;
  WaveFormat = MakePCMWaveFormat(2, rate, 32);
  SetSampleRate(rate, 1);
  CachedRate = rate;
  RebuildInputPairs();
  AllocateBuffers(bufferSize);
  Stopped = false;
}

void TSPASIODriver::LoadDriver() {
  Ui().SetBusyCursor(true);
  // While Busy is set, StartOutput leaves the client alone, so it can't open another in the middle
  // of this load.
  Busy = true;
  if (Owner) Owner->PauseDrivers();
  std::string why;
  const bool ok = OpenClient(why);
  if (ok) {
    // The host's reset: buffers, format, input pairs, notification.
    AllocateBuffers(BufferSize_);
    RefreshFormat();
    RebuildInputPairs();
    if (Owner) Owner->MarkNotification(kNotifyFormatChanged);
  }
  if (Owner) Owner->ResumeDrivers();
  Busy = false;
  Ui().SetBusyCursor(false);
  if (!ok) ShowErrorMessage("JACK Driver Failed! (" + why + ")");
}

// Opens the client and learns its format and channels, but shows no message and allocates no
// buffers; the reason for a failure goes back to the caller.
bool TSPASIODriver::Probe(std::string& why) {
  const bool ok = OpenClient(why);
  if (ok) {
    RefreshFormat();
    RebuildInputPairs();
  }
  return ok;
}

// Sizes the work buffer and ring for one block size and empties the ring. No buffer switch may be
// under way. With 64 frames the ring's 5 * 64 = 320 is raised to 64 + 800 = 864, which exceeds the
// 640 allocated, so both sides grow.
void TSPASIODriver::AllocateBuffers(int32_t frames) {
  const size_t n = static_cast<size_t>(std::max(frames, 1)) * 10;
  Work_.assign(n, 0.0f);
  RingL_.assign(n, 0.0f);
  RingR_.assign(n, 0.0f);
  RingSize_ = 5 * std::max(frames, 1);
  // The ring must hold one block plus one request's surplus.
  RingSize_ = std::max(RingSize_, std::max(frames, 1) + 2 * 400);
  if (static_cast<size_t>(RingSize_) > RingL_.size()) {
    RingL_.assign(static_cast<size_t>(RingSize_), 0.0f);
    RingR_.assign(static_cast<size_t>(RingSize_), 0.0f);
  }
  // Work_ serves both directions: input needs two values per frame of a block, a request in
  // RenderOutput 2 * s values. At 64 frames the 640 values become 1600, enough for s up to 800.
  const size_t workNeeded = static_cast<size_t>(std::max(frames, 2 * 400)) * 2;
  if (Work_.size() < workNeeded) Work_.assign(workNeeded, 0.0f);
  // Positions and Pending_ go back to zero together; RenderOutput relies on the ring holding
  // exactly the surplus that Pending_ counts.
  RingWrite_ = RingRead_ = 0;
  Pending_ = 0;
}

void TSPASIODriver::RefreshFormat() {
  if (!Client_) return;
  const int32_t rate = HostRate_;
  // Nothing happens while the rate is unchanged. Setting CachedRate to -1 beforehand, as
  // StartOutput does, forces the format to be applied again.
  if (rate == CachedRate) return;
  CachedRate = rate;
  WaveFormat = MakePCMWaveFormat(2, rate, 32);
  SetSampleRate(rate, 1);
}

const TSPWaveFormat* TSPASIODriver::GetWaveFormat() {
  RefreshFormat();
  // The address stays the same while the contents follow the rate; the device tables and requests
  // point at this same object.
  return &WaveFormat;
}

void TSPASIODriver::SwapInputPairs(std::vector<TXInChannel>& fresh) {
  {
    // BufferSwitch walks the pairs under this lock (try-locked).
    TAudioLockGuard lock;
    // Only the vectors' contents trade places under the lock, which keeps the hold short: a block
    // that finds it taken loses its input.
    InputPairs.swap(fresh);
  }
  fresh.clear();  // the old pairs die outside the lock
}

void TSPASIODriver::RebuildInputPairs() {
  // Built aside, table indices included, then swapped in.
  std::vector<TXInChannel> fresh;
  const auto names = ChannelPairNames(InputNames, false);
  fresh.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i)
    fresh.push_back(TXInChannel{static_cast<int32_t>(i), names[i], static_cast<int32_t>(i)});
  SwapInputPairs(fresh);
}

// Builds the tables from fresh pairs: one input entry per stereo pair, in pair order, but a single
// output entry however many channels the card has, as the output pair is chosen by OutputPair.
void TSPASIODriver::AttachDevices() {
  FreeTableBuffers();
  RebuildInputPairs();
  InputTable = TDeviceInfoTable{};
  for (const TXInChannel& pair : InputPairs) {
    TDeviceInfoEntry e;
    e.Name = pair.Name.substr(0, 255);
    InputTable.Entries.push_back(e);
  }
  InputTable.Count = static_cast<int32_t>(InputTable.Entries.size());
  InputTable.Format = &WaveFormat;
  InputTable.LockCount = 2;
  InputTable.LockLength = BufferSize_;
  InputTable.LatencyLocks = 1;
  OutputTable = TDeviceInfoTable{};
  TDeviceInfoEntry out;
  out.Name = "ASIO DEVICE";
  out.DriverVersion = 1;
  OutputTable.Entries.push_back(out);
  OutputTable.Count = 1;
  OutputTable.Format = &WaveFormat;
  OutputTable.LatencyLocks = 1;
  TablesValid = true;
}

// Wires the newly activated ports; JACK refuses connections for an inactive client. With nothing
// kept, or another device chosen, ports are joined to the card in order, as far as both sides
// reach. For the same device only the kept connections are restored, so a changed wiring survives.
void TSPASIODriver::ConnectPorts() {
  jack_client_t* c = AsClient(Client_);
  const std::string device = DriverList[static_cast<size_t>(DriverIndex)].Name;
  // A client made again (another device, a new setup) keeps the connections of
  // the one before; only those to a device no longer chosen give way to this one's.
  const bool sameDevice = !Kept_.empty() && KeptDevice_ == device;
  if (!sameDevice) {
    const auto playback = DevicePorts(c, device, true);
    const auto capture = DevicePorts(c, device, false);
    for (size_t i = 0; i < OutPorts_.size() && i < playback.size(); ++i)
      jack_connect(c, jack_port_name(static_cast<jack_port_t*>(OutPorts_[i])), playback[i].c_str());
    for (size_t i = 0; i < InPorts_.size() && i < capture.size(); ++i)
      jack_connect(c, capture[i].c_str(), jack_port_name(static_cast<jack_port_t*>(InPorts_[i])));
  }
  const std::string oldDevice = KeptDevice_ + ":";
  for (const auto& [own, other] : Kept_) {
    if (!sameDevice && !KeptDevice_.empty() && other.compare(0, oldDevice.size(), oldDevice) == 0) continue;
    // The client's name is asked from JACK, which may have altered the requested one if it was
    // taken.
    jack_port_t* port = jack_port_by_name(c, (std::string(jack_get_client_name(c)) + ":" + own).c_str());
    // A kept port can be absent now, for instance if the new device has fewer channels.
    if (!port || !jack_port_is_mine(c, port)) continue;
    // JACK connects from source to destination, so our input ports go second and our outputs
    // first.
    if (jack_port_flags(port) & JackPortIsInput)
      jack_connect(c, other.c_str(), jack_port_name(port));
    else
      jack_connect(c, jack_port_name(port), other.c_str());
  }
  Kept_.clear();
}

void TSPASIODriver::StartOutput() {
  if (!OutputActive) {
    OutputRunning = false;
    return;
  }
  if (Busy) return;
  std::string why;
  if (!Client_ || Lost) {
    if (!OpenClient(why)) {
      ShowErrorMessage("ERROR: Could not start the JACK driver! (" + why + ")");
      OutputRunning = false;
      return;
    }
  }
  // Done while Stopped is still set: after StopOutput the client remains active, and its callback
  // may touch these buffers as soon as the flag drops.
  AllocateBuffers(BufferSize_);
  CachedRate = -1;
  RefreshFormat();
  RebuildInputPairs();
  // Cleared before activation, since the first callback may come before jack_activate returns.
  Stopped = false;
  if (!Active_) {
    if (jack_activate(AsClient(Client_)) != 0) {
      Stopped = true;
      ShowErrorMessage("ERROR: Could not start the JACK driver!");
      OutputRunning = false;
      return;
    }
    Active_ = true;
    // Only a new activation needs wiring; a restart after StopOutput finds its connections in
    // place.
    ConnectPorts();
  }
  OutputRunning = true;
}

void TSPASIODriver::StopOutput() {
  if (!OutputRunning) return;
  OutputRunning = false;
  Stopped = true;
  // The client stays active (and connected); a buffer switch under way ends
  // before the buffers may change.
  while (InSwitch_.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

int32_t TSPASIODriver::GetOutputLatency() {
  if (!Client_ || HostRate_ <= 0) return 0;
  jack_latency_range_t range{};
  if (!OutPorts_.empty()) jack_port_get_latency_range(static_cast<jack_port_t*>(OutPorts_[0]), JackPlaybackLatency, &range);
  // At least one block, even if JACK reports less; without a port the zeroed range leaves just the
  // block size.
  const int64_t frames = std::max<int64_t>(range.max, BufferSize_);
  return BytesToMs(1, 2 * frames, HostRate_, 2);
}

int32_t TSPASIODriver::GetInputLatency() {
  if (!Client_ || HostRate_ <= 0) return 0;
  jack_latency_range_t range{};
  if (!InPorts_.empty()) jack_port_get_latency_range(static_cast<jack_port_t*>(InPorts_[0]), JackCaptureLatency, &range);
  const int64_t frames = std::max<int64_t>(range.max, BufferSize_);
  return BytesToMs(1, 2 * frames, HostRate_, 2);
}

void TSPASIODriver::BufferSwitch(const float* const* inputs, float* const* outputs, int32_t frames) {
  ZARVO_REALTIME_SCOPE();
  // Returning here leaves the outputs as ProcessCallback cleared them, so the block is silent.
  if (frames <= 0 || Stopped.load() || Destroying.load(std::memory_order_acquire)) return;
  // Input pairs go to the engine as interleaved stereo blocks. The pairs are
  // swapped under the audio lock: when it is busy this block's input is lost.
  if (InputActive.load(std::memory_order_relaxed) && inputs) {
    if (!TryEnterAudioLock()) {
      InputDropouts.fetch_add(1, std::memory_order_relaxed);
    } else {
      WalkInputPairs(inputs, frames);
      LeaveAudioLock();
    }
  }
  RenderOutput(outputs, frames);
}

// Interleaves each pair into Work_ and delivers it before the next pair overwrites it. Output uses
// the same buffer, so this must finish before RenderOutput starts. Pair 1 reads channels 2 and 3;
// with three inputs its right side is filled with zeros.
void TSPASIODriver::WalkInputPairs(const float* const* inputs, int32_t frames) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  {
    const int32_t ins = InputChannelCount();
    for (const auto& pair : InputPairs) {
      const int32_t l = 2 * pair.PairIndex;
      if (l >= ins || static_cast<size_t>(2 * frames) > Work_.size()) continue;
      for (int32_t k = 0; k < frames; ++k) {
        Work_[static_cast<size_t>(2 * k)] = inputs[l][k];
        Work_[static_cast<size_t>(2 * k + 1)] = l + 1 < ins ? inputs[l + 1][k] : 0.0f;
      }
      TSPInputBlock block{Work_.data(), 2 * frames, 8 * frames, &WaveFormat, pair.PairIndex};
      DeliverInput(&block);
    }
  }
}

// The engine renders in fixed pieces of s frames while JACK asks for its own block size; the ring
// absorbs the difference. At 44100 Hz s is 88: a block of 256 takes three requests, 264 frames,
// and leaves Pending_ at -8. The next block then needs only 248 new frames.
void TSPASIODriver::RenderOutput(float* const* outputs, int32_t frames) {
  const int32_t outs = OutputChannelCount();
  int32_t c = 2 * OutputPair;
  // A stored pair that this card lacks falls back to the first: pair 1 on a two-channel card gives
  // c = 2, which becomes 0.
  if (c >= outs) c = 0;
  Pending_ += frames;
  const int32_t s = 2 * Context->RateDiv1000;  // frames in two 1-ms slices
  if (s <= 0) return;
  TSPOutputRequest request;
  request.Buffer = Work_.data();
  request.ValuesPerSlice = s;  // two slices of s / 2 frames, 2 values each
  request.SliceCount = 2;
  request.Format = &WaveFormat;
  request.PeriodSlices = 2 * PeriodSlicesFor(Pending_, s);
  request.PeriodSlice = 0;
  while (Pending_ > 0) {
    // Cleared each time, so a request that nobody fills plays as silence, not as the previous
    // piece or leftover input.
    std::fill(Work_.begin(), Work_.begin() + 2 * s, 0.0f);
    request.ValuesPerSlice = s;  // 2 x (rate div 1000) values per slice
    RequestOutput(&request);
    // Each request carries two slices, so the position within the period moves by two.
    request.PeriodSlice += 2;
    for (int32_t k = 0; k < s; ++k) {
      RingL_[static_cast<size_t>(RingWrite_)] = Work_[static_cast<size_t>(2 * k)];
      RingR_[static_cast<size_t>(RingWrite_)] = Work_[static_cast<size_t>(2 * k + 1)];
      if (++RingWrite_ >= RingSize_) RingWrite_ = 0;
    }
    // May go below zero: the negative amount is the number of frames left in the ring for the next
    // block.
    Pending_ -= s;
  }
  for (int32_t k = 0; k < frames; ++k) {
    if (outputs) {
      if (c < outs && outputs[c]) outputs[c][k] = RingL_[static_cast<size_t>(RingRead_)];
      if (c + 1 < outs && outputs[c + 1]) outputs[c + 1][k] = RingR_[static_cast<size_t>(RingRead_)];
    }
    // Advances even when there is no output to write to, or the ring would drift away from
    // Pending_.
    if (++RingRead_ >= RingSize_) RingRead_ = 0;
  }
}

// JACK's real-time entry. Port buffers are fetched anew each cycle because JACK may move them, and
// outputs are cleared first so that any early return plays silence.
int TSPASIODriver::ProcessCallback(uint32_t frames, void* self) {
  ZARVO_REALTIME_SCOPE();
  MapThreadStack();
  auto* d = static_cast<TSPASIODriver*>(self);
  for (size_t i = 0; i < d->OutPorts_.size(); ++i) {
    d->OutPtrs_[i] = static_cast<float*>(jack_port_get_buffer(static_cast<jack_port_t*>(d->OutPorts_[i]), frames));
    std::memset(d->OutPtrs_[i], 0, frames * sizeof(float));
  }
  for (size_t i = 0; i < d->InPorts_.size(); ++i)
    d->InPtrs_[i] = static_cast<const float*>(jack_port_get_buffer(static_cast<jack_port_t*>(d->InPorts_[i]), frames));
  // A block size the buffers were not made for renders silence until the reset ran.
  if (d->BufferSizeChanged_.load(std::memory_order_acquire) || static_cast<int32_t>(frames) > d->BufferSize_) return 0;
  d->InSwitch_.store(true);
  d->BufferSwitch(d->InPtrs_.data(), d->OutPtrs_.data(), static_cast<int32_t>(frames));
  d->InSwitch_.store(false);
  return 0;
}

void TSPASIODriver::ShutdownCallback(int, const char*, void* self) {
  // JACK's thread in an unknown state: flags only; the GUI thread reports.
  auto* d = static_cast<TSPASIODriver*>(self);
  d->Stopped = true;
  d->Lost = true;
  // The flag wakes OnServerGone on the GUI thread, where the client can be closed and the user
  // told.
  RaiseGuiFlag(d->ServerGoneFlag_);
}

int TSPASIODriver::BufferSizeCallback(uint32_t frames, void* self) {
  auto* d = static_cast<TSPASIODriver*>(self);
  if (static_cast<int32_t>(frames) != d->BufferSize_) {
    // BufferSize_ keeps its old value here; OnServerGone changes it together with the buffers.
    // Until then this flag keeps ProcessCallback from rendering.
    d->BufferSizeChanged_ = true;
    PostToGui(MakePostHandler<TSPASIODriver, &TSPASIODriver::OnServerGone>(d), 1, nullptr, static_cast<float>(frames), 0);
  }
  return 0;
}

int TSPASIODriver::SampleRateCallback(uint32_t rate, void* self) {
  auto* d = static_cast<TSPASIODriver*>(self);
  if (static_cast<int32_t>(rate) != d->HostRate_)
    PostToGui(MakePostHandler<TSPASIODriver, &TSPASIODriver::OnServerGone>(d), 2, nullptr, static_cast<float>(rate), 0);
  return 0;
}

// GUI thread: the server went away (0), or changed its block size (1) or rate (2).
void TSPASIODriver::OnServerGone(const TPostBackRecord* r) {
  if (r->MessageId == 1 || r->MessageId == 2) {
    if (g_resetRunning.exchange(true)) return;
    if (Owner) Owner->PauseDrivers();
    if (r->MessageId == 1) BufferSize_ = static_cast<int32_t>(r->Value1);
    if (r->MessageId == 2) HostRate_ = static_cast<int32_t>(r->Value1);
    AllocateBuffers(BufferSize_);
    // Cleared only once the new buffers stand; the acquire load in ProcessCallback then sees them
    // complete.
    BufferSizeChanged_ = false;
    RefreshFormat();
    RebuildInputPairs();
    if (Owner) {
      Owner->MarkNotification(kNotifyFormatChanged);
      Owner->ResumeDrivers();
      Owner->SendPendingNotifications();
    }
    g_resetRunning = false;
    return;
  }
  // Both are read before CloseClient and the resets below, after which the name would be empty and
  // the running state gone.
  const std::string name = LoadedName();
  const bool wasRunning = OutputRunning;
  OutputRunning = false;
  InputRunning = false;
  CloseClient();
  // No message if the driver was neither running nor wanted for output.
  if (wasRunning || OutputActive)
    ShowErrorMessage("The JACK server stopped; the audio device \"" + (name.empty() ? ClientName : name) +
                     "\" was closed.");
}
