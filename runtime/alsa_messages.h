// ALSA's own error messages ("ALSA lib ...: Unknown PCM default"), which it
// prints on standard error when SDL probes a machine without a sound card.
#pragma once

// Silences them unless TRX_AUDIO_LOG is set, when ALSA's default printing is
// put back; call before the audio subsystem starts. libasound is opened
// with dlopen (and kept loaded, so that SDL's own dlopen shares its state);
// without it nothing is done and false is returned.
bool alsa_messages_apply();
