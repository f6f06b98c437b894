/*
 * Translates numeric multimedia and DirectSound-style error codes into short texts and shows them
 * to the user. The two translators are plain switch lookups without state, and each has its own
 * numbering, so a code must go to the table of the API it came from. The two report functions put
 * a caption before the translated text, add a hint about the audio settings and pass the finished
 * string to ShowErrorFromAnyThread.
 */
#include "engine/MMErrors.h"

#include "engine/EngineMessages.h"

std::string MMErrorText(int32_t code) {
  switch (code) {
    case 0: return "No error ...";
    case 1: return "Unspecified error ...";
    case 2: return "Device ID out of range ...";
    case 3: return "Driver failed enable ...";
    case 4: return "Device already allocated ...";
    case 5: return "Device handle is invalid ...";
    case 6: return "No device driver present ...";
    case 7: return "Memory allocation error ...";
    case 8: return "Function is not supported ...";
    case 9: return "Error value out of range ...";
    case 10: return "Invalid flag passed ...";
    case 11: return "Invalid parameter passed ...";
    case 32: return "Unsupported wave format ...";
    // The driver result kMMInvalidParam (11) ends here, as kMMNotReady does at 67.
    case 33:
    case 65: return "Still something playing ...";
    case 34:
    case 64: return "Header not prepared ...";
    case 35: return "Device is synchronous ...";
    case 66: return "No current map ...";
    case 67: return "Hardware is still busy ...";
    case 68: return "Port no longer connected ...";
    case 69: return "Invalid setup ...";
    case 97:
    case 166: return "Request not completed ...";
    case 129: return "Time struct size ...";
    case 165: return "Bad parameters ...";
    case 167: return "Joystick is unplugged ...";
    case 257: return "File not found ...";
    case 258: return "Out of memory ...";
    case 259: return "Cannot open ...";
    case 260: return "Cannot close ...";
    case 261: return "Cannot read ...";
    case 262: return "Cannot write ...";
    case 263: return "Cannot seek ...";
    case 264: return "Cannot expand file ...";
    case 265: return "Chunk not found ...";
    case 266: return "File is unbuffered ...";
    // Codes without a case, such as 12 or a negative number, still give a text, so callers never
    // get an empty string.
    default: return " <<UNRESOLVED>> Invalid parameter passed to error translation routine !";
  }
}

// The codes have their top bit set, hence the unsigned parameter: a signed result of -2147467263
// converts to 0x80004001 and gives "Unsupported". There is no case for 0, so success reads
// "UnKnown" here.
std::string DirectSoundErrorText(uint32_t code) {
  switch (code) {
    case 0x80004001u: return "Unsupported";
    case 0x80004002u: return "No Interface";
    case 0x80004005u: return "Generic";
    case 0x80040110u: return "No Aggregation";
    case 0x8007000Eu: return "Out of memory";
    case 0x80070057u: return "Invalid param";
    case 0x8878000Au: return "Allocated";
    case 0x8878001Eu: return "Control unavailable";
    case 0x88780032u: return "Invalid call";
    case 0x88780046u: return "Priority Level Needed";
    case 0x88780064u: return "Bad Format";
    case 0x88780078u: return "No Driver";
    case 0x88780082u: return "Already Initialized";
    case 0x88780096u: return "Buffer lost";
    case 0x887800A0u: return "OtherAppHasPrio";
    case 0x887800AAu: return "Unitialized";
    default: return "UnKnown";
  }
}

void ReportDirectSoundError(const std::string& caption, uint32_t code) {
  ShowErrorFromAnyThread(caption + ": " + DirectSoundErrorText(code) + "\r\n" +
                         "Please check the audio settings, for example, " +
                         "make sure your hardware supports the samplerate " + "and bit sizes you selected.");
}

// Shows a box for whatever code it gets, 0 included, so the caller decides first whether there is
// an error. Caption "Out" with code 67 starts "Out: Hardware is still busy ...".
void ReportMMError(const std::string& caption, int32_t code) {
  ShowErrorFromAnyThread(caption + ": " + MMErrorText(code) + "\r\n" + "Please check the audio settings, for example," +
                         " make sure your hardware supports the samplerate " + "and bit sizes you selected.");
}

void HandleMMError(int32_t code) {
  ShowErrorFromAnyThread("procedure HandleMMError:  error " + std::to_string(code) + " not handled\r");
}
