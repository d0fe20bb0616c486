#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <vector>

struct sf_private_tag;

/** The formats the tools write. */
enum class AudioFileFormat
{
    wav,
    aiff,
    flac,
    oggVorbis,
    opus,
    mp3
};

/** What an output file stores. */
struct AudioFileSpec
{
    AudioFileFormat format = AudioFileFormat::wav;
    int bitsPerSample = 0; // 16 or 24 asks for integer PCM; 0 takes the format's own (float WAV/AIFF, 24-bit FLAC)
    double sampleRate = 48000.0;
    int numChannels = 2;
};

namespace AudioFiles
{
/** The format a file's extension names (.wav, .aif, .aiff, .flac, .ogg, .oga,
    .opus, .mp3 in any case), or nothing. */
std::optional<AudioFileFormat> formatOfFile (const juce::File&);

/** The format --format names: wav, aiff, flac, ogg, opus or mp3. */
std::optional<AudioFileFormat> formatNamed (const juce::String&);

/** The extension a file of the format is given, with its dot. */
juce::String extensionOf (AudioFileFormat);

/** Why the format cannot store such a file (an Opus rate, bits for a lossy
    format), as the end of a sentence; empty when it can. */
juce::String whyNotWritable (const AudioFileSpec&);

/** The integer PCM width the file stores; 0 for float and lossy formats. */
int storedIntegerBits (const AudioFileSpec&);

/** A writer of such a file into stream, which it owns from here on (also when it
    fails: then it returns null with a one-line reason). A 32-bit float WAV
    comes from JUCE's writer, which the renderer has always written, so its
    files stay byte for byte as they were; every other file from libsndfile.
    Integer samples are rounded and clipped at full scale. */
std::unique_ptr<juce::AudioFormatWriter> createWriter (std::unique_ptr<juce::OutputStream> stream,
                                                       const AudioFileSpec&, juce::String& error);
} // namespace AudioFiles

/** A mono or stereo sound file in any format libsndfile reads, at a rate the
    processor takes (8 to 768 kHz), read front to back a block at a time. */
class AudioFileInput
{
public:
    /** The input, or null with a one-line error for anything the tools
        cannot process. */
    static std::unique_ptr<AudioFileInput> open (const juce::File&, juce::String& error);

    ~AudioFileInput();

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    /** The length the file announces, in samples per channel. */
    juce::int64 getLength() const noexcept { return length; }

    /** Reads the next count samples per channel (at most the block's size)
        into the block; returns how many came, 0 at the end. */
    int read (juce::AudioBuffer<float>& block, int count);

private:
    AudioFileInput (sf_private_tag*, double sampleRate, int numChannels, juce::int64 length);

    sf_private_tag* file;
    double sampleRate;
    int numChannels;
    juce::int64 length;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (AudioFileInput)
};
