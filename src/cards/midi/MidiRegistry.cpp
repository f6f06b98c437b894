#include "cards/midi/MidiRegistry.h"

#include "cards/midi/InstrArpeggiator.h"
#include "cards/midi/InstrMIDIKeySplit.h"
#include "cards/midi/InstrMidiArpeggiator.h"
#include "cards/midi/InstrMidiChanSplit.h"
#include "cards/midi/InstrMidiIn.h"
#include "cards/midi/InstrMidiRouter.h"
#include "cards/midi/instrMidiArpGen.h"
#include "cards/midi/instrMidiArpX.h"

void RegisterMidiCards(TCardRegistrar& r) {
  r.Register<InstrMidiChanSplit::TMIDIChanSplit>();
  r.Register<InstrMIDIKeySplit::TMIDIKeySplit>();
  r.Register<InstrMidiRouter::TMidiRouter>();
  r.Register<InstrMidiIn::TMidiIn>();
  r.Register<InstrArpeggiator::TArpeggiatorPlugin>();
  r.Register<instrMidiArpGen::TMIDIArpGen>();
  r.Register<InstrMidiArpeggiator::TMidiMod>();
  r.Register<instrMidiArpX::TMIDIRiff>();
}
