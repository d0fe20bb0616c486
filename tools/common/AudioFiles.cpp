/*
 * Maps each output format to its libsndfile settings through a fixed table, builds a writer for an
 * output spec, and reads mono or stereo input files. createWriter checks the spec with
 * whyNotWritable, then uses JUCE's WAV writer for float WAV and a SoundFileWriter otherwise. A
 * SoundFileWriter runs libsndfile on the tool's own output stream through the StreamAccess
 * callbacks, so seeks and failed writes go through that stream. AudioFileInput::open checks the
 * channel count and sample rate before passing the open libsndfile handle to an object that
 * de-interleaves blocks of floats and closes the handle when destroyed.
 */
#include "AudioFiles.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
struct FormatInfo
{
    AudioFileFormat format;
    const char* name;       // as --format takes it
    const char* title;      // as messages name it
    const char* extensions; // the first is the one given to new files
    int libsndfileFormat;   // container and the codec of its default samples
    bool lossy;
};

// formatOfFile returns the first row whose extensions match, and extensionOf uses the first
// extension in a row.
constexpr std::array<FormatInfo, 6> formats { {
    { AudioFileFormat::wav, "wav", "WAV", ".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, false },
    { AudioFileFormat::aiff, "aiff", "AIFF", ".aiff .aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, false },
    { AudioFileFormat::flac, "flac", "FLAC", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, false },
    { AudioFileFormat::oggVorbis, "ogg", "Ogg Vorbis", ".ogg .oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true },
    { AudioFileFormat::opus, "opus", "Opus", ".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, true },
    { AudioFileFormat::mp3, "mp3", "MP3", ".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, true },
} };

const FormatInfo& infoOf (AudioFileFormat format)
{
    // Precondition: the format has a row in the table, since the search result is dereferenced
    // without being compared with end.
    return *std::find_if (formats.begin(), formats.end(), [format] (const auto& info) { return info.format == format; });
}

/** The rates a lossy codec stores; empty for any rate. */
juce::Array<int> ratesOf (AudioFileFormat format)
{
    if (format == AudioFileFormat::opus)
        return { 8000, 12000, 16000, 24000, 48000 };

    if (format == AudioFileFormat::mp3)
        return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };

    return {};
}

juce::String describeRates (const juce::Array<int>& rates)
{
    juce::StringArray texts;
    for (const auto rate : rates)
        texts.add (juce::String (rate / 1000.0, rate % 1000 == 0 ? 0 : 3));

    return texts.joinIntoString (", ") + " kHz";
}

juce::String lastLibsndfileError (SNDFILE* file)
{
    // With a null handle libsndfile reports its last error from any open. The trailing period is
    // cut and the text lowercased so it reads well after "cannot read '...': ".
    return juce::String (sf_strerror (file)).trimCharactersAtEnd (".").toLowerCase();
}

/** libsndfile's file access, through a tool's output stream: the stream
    seeks and counts, so an output that refuses to seek or fails a write makes
    the file fail as every other write through it does. */
struct StreamAccess
{
    static sf_count_t length (void* user)
    {
        auto& self = *static_cast<StreamAccess*> (user);
        // A seek can move back to rewrite a header, so the length is the furthest point ever
        // reached: the end remembered before the last seek, or the current position if that lies
        // further on.
        return std::max (self.end, (sf_count_t) self.stream.getPosition());
    }

    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& self = *static_cast<StreamAccess*> (user);
        // SEEK_SET leaves the base at 0, so the offset counts from the start.
        const auto base = whence == SEEK_CUR ? self.stream.getPosition() : whence == SEEK_END ? length (user) : 0;
        self.end = length (user);
        // -1 when the stream refuses to move, which libsndfile treats as a failed seek.
        return self.stream.setPosition (base + offset) ? self.stream.getPosition() : -1;
    }

    // Files are opened here only for writing, so reads give back no bytes.
    static sf_count_t read (void*, sf_count_t, void*) { return 0; }

    static sf_count_t write (const void* data, sf_count_t count, void* user)
    {
        auto& self = *static_cast<StreamAccess*> (user);
        // A failed write reports 0 bytes, which libsndfile sees as an error.
        return self.stream.write (data, (size_t) count) ? count : 0;
    }

    static sf_count_t tell (void* user) { return static_cast<StreamAccess*> (user)->stream.getPosition(); }

    juce::OutputStream& stream;
    sf_count_t end = 0;
};

/** Writes through libsndfile. Integer samples are rounded here, to the
    nearest step of full scale = 2^(bits - 1) as every reader divides by, and
    clipped; libsndfile's own conversion would truncate and scale one step
    short. Float samples reach it as they are. */
class SoundFileWriter final : public juce::AudioFormatWriter
{
public:
    // The base class is told 32 bits with floating-point data, so JUCE hands write() float samples
    // behind its int pointers. `access` refers to `output`, the stream the base class now owns.
    SoundFileWriter (std::unique_ptr<juce::OutputStream> stream, const AudioFileSpec& spec)
        : juce::AudioFormatWriter (stream.release(), infoOf (spec.format).title, spec.sampleRate,
                                   (unsigned int) spec.numChannels, 32),
          integerBits (AudioFiles::storedIntegerBits (spec)),
          access { *output }
    {
        usesFloatingPointData = true;
    }

    ~SoundFileWriter() override
    {
        // Closing completes the headers and flushes the encoders, through
        // the stream that the base class deletes afterwards.
        if (file != nullptr)
            sf_close (file);
    }

    juce::String open (const AudioFileSpec& spec)
    {
        SF_INFO info {};
        info.samplerate = (int) spec.sampleRate;
        info.channels = spec.numChannels;
        info.format = infoOf (spec.format).libsndfileFormat;

        // 16 bits gives PCM_16 and any other positive width gives PCM_24; the type mask keeps the
        // container.
        if (integerBits > 0)
            info.format = (info.format & SF_FORMAT_TYPEMASK) | (integerBits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);

        SF_VIRTUAL_IO io { StreamAccess::length, StreamAccess::seek, StreamAccess::read, StreamAccess::write, StreamAccess::tell };
        file = sf_open_virtual (&io, SFM_WRITE, &info, &access);
        if (file == nullptr)
            return lastLibsndfileError (nullptr);

        // Lossy encoders take floats; past full scale they clip instead of wrapping.
        sf_command (file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        return {};
    }

    bool write (const int** samples, int numSamples) override
    {
        const auto channels = (int) numChannels;
        const auto* const* floats = reinterpret_cast<const float* const*> (samples);

        if (integerBits == 0)
        {
            // Frame i of channel ch goes to index i * channels + ch, so in stereo sample 3 of the
            // right channel lands at index 7.
            floatFrames.resize ((size_t) (numSamples * channels));
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    floatFrames[(size_t) (i * channels + ch)] = floats[ch][i];

            return sf_writef_float (file, floatFrames.data(), numSamples) == numSamples;
        }

        // Steps of the stored width, placed at the top of a 32-bit integer,
        // which libsndfile narrows without changing them.
        const auto fullScale = std::ldexp (1.0f, integerBits - 1);
        // For 16 bits, fullScale is 32768 and shift is 16: 0.5 rounds to 16384, 1.0 clips to
        // 32767, and -1.0 stays at -32768.
        const auto shift = 32 - integerBits;
        intFrames.resize ((size_t) (numSamples * channels));

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numSamples; ++i)
            {
                const auto step = juce::jlimit (-fullScale, fullScale - 1.0f, std::nearbyint (floats[ch][i] * fullScale));
                // The shift is done on an unsigned value so negative steps shift with defined
                // results.
                intFrames[(size_t) (i * channels + ch)] = (int) ((unsigned int) (int) step << shift);
            }

        // The write succeeds only if every frame was taken.
        return sf_writef_int (file, intFrames.data(), numSamples) == numSamples;
    }

private:
    int integerBits;
    StreamAccess access;
    SNDFILE* file = nullptr;
    std::vector<float> floatFrames;
    std::vector<int> intFrames;
};
} // namespace

std::optional<AudioFileFormat> AudioFiles::formatOfFile (const juce::File& file)
{
    // The extension includes its dot and is lowercased, so "Song.FLAC" matches ".flac". A file
    // with no extension matches nothing.
    const auto extension = file.getFileExtension().toLowerCase();

    for (const auto& info : formats)
        if (extension.isNotEmpty() && juce::StringArray::fromTokens (info.extensions, " ", "").contains (extension))
            return info.format;

    return std::nullopt;
}

std::optional<AudioFileFormat> AudioFiles::formatNamed (const juce::String& name)
{
    for (const auto& info : formats)
        if (name.equalsIgnoreCase (info.name))
            return info.format;

    return std::nullopt;
}

juce::String AudioFiles::extensionOf (AudioFileFormat format)
{
    return juce::String (infoOf (format).extensions).upToFirstOccurrenceOf (" ", false, false);
}

juce::String AudioFiles::whyNotWritable (const AudioFileSpec& spec)
{
    const auto& info = infoOf (spec.format);

    // A bitsPerSample of 0 means no depth was chosen; any other value is an error for a lossy
    // format.
    if (spec.bitsPerSample != 0 && info.lossy)
        return juce::String (info.title) + " has no bit depth to choose (--bits is for WAV, AIFF and FLAC)";

    // For example, Opus at 44100 Hz gives "Opus stores only 8, 12, 16, 24, 48 kHz, and the input
    // is at 44100 Hz".
    if (const auto rates = ratesOf (spec.format); ! rates.isEmpty() && ! rates.contains ((int) spec.sampleRate))
        return juce::String (info.title) + " stores only " + describeRates (rates) + ", and the input is at "
             + juce::String (spec.sampleRate, 0) + " Hz";

    return {};
}

// 0 means float samples. Lossy formats always take floats, FLAC defaults to 24 bits, and WAV and
// AIFF stay float unless bits are given.
int AudioFiles::storedIntegerBits (const AudioFileSpec& spec)
{
    if (infoOf (spec.format).lossy)
        return 0;

    if (spec.bitsPerSample == 0)
        return spec.format == AudioFileFormat::flac ? 24 : 0;

    return spec.bitsPerSample;
}

std::unique_ptr<juce::AudioFormatWriter> AudioFiles::createWriter (std::unique_ptr<juce::OutputStream> stream,
                                                                   const AudioFileSpec& spec, juce::String& error)
{
    if (error = whyNotWritable (spec); error.isNotEmpty())
        return nullptr;

    // Only float WAV goes through JUCE; integer WAV goes to SoundFileWriter so its samples are
    // rounded there.
    if (spec.format == AudioFileFormat::wav && storedIntegerBits (spec) == 0)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), spec.sampleRate, (unsigned int) spec.numChannels, 32, {}, 0));

        // JUCE's writer owns the stream only when it is created, so the stream is released only
        // then; otherwise the unique_ptr still deletes it.
        if (writer != nullptr)
            stream.release();
        else
            error = "the WAV writer refused the format";

        return writer;
    }

    auto writer = std::make_unique<SoundFileWriter> (std::move (stream), spec);
    // On failure the writer is destroyed with no libsndfile handle, so its destructor skips
    // sf_close and the base class deletes the stream.
    if (error = writer->open (spec); error.isNotEmpty())
        return nullptr;

    return writer;
}

std::unique_ptr<AudioFileInput> AudioFileInput::open (const juce::File& path, juce::String& error)
{
    const auto name = "'" + path.getFullPathName() + "'";

    // A missing file is checked first so that it is reported as "no such file" rather than with
    // libsndfile's wording.
    if (! path.existsAsFile())
    {
        error = "cannot read " + name + ": no such file";
        return nullptr;
    }

    SF_INFO info {};
    auto* file = sf_open (path.getFullPathName().toRawUTF8(), SFM_READ, &info);

    if (file == nullptr)
        error = "cannot read " + name + ": " + lastLibsndfileError (nullptr);
    else if (info.channels < 1 || info.channels > 2)
        error = name + " has " + juce::String (info.channels) + " channels; only mono and stereo files can be processed";
    else if (! (info.samplerate >= 8000 && info.samplerate <= 768000))
        error = name + " has an unsupported sample rate";
    else
        return std::unique_ptr<AudioFileInput> (new AudioFileInput (file, info.samplerate, info.channels, info.frames));

    // Reached only through the error branches, so a handle opened for a rejected file is closed
    // here.
    if (file != nullptr)
        sf_close (file);

    return nullptr;
}

AudioFileInput::AudioFileInput (SNDFILE* f, double rate, int channels, juce::int64 frames)
    : file (f), sampleRate (rate), numChannels (channels), length (frames)
{
}

AudioFileInput::~AudioFileInput()
{
    sf_close (file);
}

int AudioFileInput::read (juce::AudioBuffer<float>& block, int count)
{
    // The count is capped at the block's length, and the block must have at least numChannels
    // channels.
    count = juce::jmin (count, block.getNumSamples());
    interleaved.resize ((size_t) (count * numChannels));

    const auto got = (int) sf_readf_float (file, interleaved.data(), count);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = block.getWritePointer (ch);
        // Only the `got` frames read are copied, so near the end of the file the rest of the block
        // keeps its old samples.
        for (int i = 0; i < got; ++i)
            samples[i] = interleaved[(size_t) (i * numChannels + ch)];
    }

    // Never negative, so a caller can use the result directly as a sample count.
    return juce::jmax (0, got);
}
