/*
 * Registers the MIDI card classes with the registrar it is given, passing each type as a template
 * argument rather than an object. A further card needs its header included here as well as its own
 * Register line, because the template needs the type.
 */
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
  r.Register<InstrMidiChanSplit::TInstrMidiChanSplit>();
  r.Register<InstrMIDIKeySplit::TInstrMIDIKeySplit>();
  r.Register<InstrMidiRouter::TInstrMidiRouter>();
  r.Register<InstrMidiIn::TInstrMidiIn>();
  r.Register<InstrArpeggiator::TInstrArpeggiator>();
  r.Register<instrMidiArpGen::TinstrMidiArpGen>();
  r.Register<InstrMidiArpeggiator::TInstrMidiArpeggiator>();
  r.Register<instrMidiArpX::TinstrMidiArpX>();
}
