// Stereo peak compressor with a look-ahead delay and a level histogram: the bass
// compressor and the limiter. Both channels share one envelope and one gain, so the
// stereo image does not move.
#pragma once

#include <cstdint>

constexpr uint32_t LEVEL_HISTOGRAM_BINS = 128;
// Histogram entries kept: one entry per 8 samples, about 1.6 s at 44100 Hz.
constexpr uint32_t LEVEL_RING_LENGTH = 8820;
constexpr uint32_t LEVEL_RING_EMPTY = 128;
// The delay lines hold 500 samples, so the ring length is 1..499.
constexpr int32_t DYNAMICS_DELAY_LENGTH = 500;
constexpr int32_t DYNAMICS_MAX_LOOKAHEAD = DYNAMICS_DELAY_LENGTH - 1;

// Counts of the level in 1-dB bins over the last LEVEL_RING_LENGTH entries; count k
// holds levels between k and k + 1 dB below full scale. The audio thread writes each
// count whole and the UI reads them in place.
struct LevelHistogram {
    uint32_t counts[LEVEL_HISTOGRAM_BINS];
};

// Entry i is 10^(-i/20), i dB below full scale, computed in double and stored as float.
// The table is built once and shared; its values never change.
const float* LevelBinTable();
void FillLevelBinTable(float table[LEVEL_HISTOGRAM_BINS]);

// log2 of an unsigned integer, interpolated from a 127-entry table of log2(1..127).
void FillLog2Table(float table[127]);
float InterpolatedLog2(uint32_t value);

class DynamicsProcessor {
public:
    DynamicsProcessor();

    void SetThreshold(float db);
    void SetRatio(float ratio);
    void SetOutputGain(float db);
    void SetRelease(float ms);
    void SetAttack(float ms);
    // Clamped to 1..499 so that no index can leave the delay lines.
    void SetLookahead(int32_t samples);
    void SetSampleRate(int32_t rate);
    void SetDrive(float db);
    void SetMix(float percent);
    void ResetHistogram();
    // Whether Process keeps the level histogram (the default). A unit whose histogram
    // nothing reads can leave it out: the samples, envelope and gain do not depend on it.
    void SetKeepsHistogram(bool keeps) { keepsHistogram_ = keeps; }
    void ResetState();
    // Processes two channels in place; measureOnly only feeds the envelope and the
    // histogram and leaves samples, delay lines and gain untouched.
    void Process(float* a, float* b, uint32_t n, bool measureOnly);
    void BuildGainTable();

    // The histogram bin of a level: bin k holds table[k + 1] < level <= table[k],
    // levels above 1 count in bin 0 and levels at or below table[127] in bin 127.
    static uint32_t LevelBin(float level);

    LevelHistogram* GetHistogram() { return &histogram_; }
    // Linear values as the setters computed them.
    float Threshold() const { return threshold_; }
    float InverseRatio() const { return inverseRatio_; }
    float OutputGain() const { return outputGain_; }
    float AttackCoeff() const { return attackCoeff_; }
    float ReleaseCoeff() const { return releaseCoeff_; }
    float DecayCoeff() const { return decayCoeff_; }
    float Envelope() const { return envelope_; }
    float Gain() const { return gain_; }
    int32_t Lookahead() const { return lookahead_; }
    const float* GainTable() const { return gainTable_; }

private:
    void UpdateTimeConstants();
    // The passes of Process over pieces of up to 256 frames: the louder channel's level
    // of each frame; the envelope over those levels, in place; the histogram entries of
    // a piece's envelopes; the gain computer's base of each envelope with a quick lower
    // bound of its power, the target (false, with both left unwritten, when none lies at
    // or above the threshold: all targets are 1); the delay lines; and the gain and
    // output, which works out the targets it needs, with the next piece's envelope
    // alongside, or the output alone while the gain stays 1.
    static void TakeLevels(const float* a, const float* b, uint32_t n, float* levels);
    void FollowEnvelope(float* levels, uint32_t n);
    void AddEntries(const float* envelopes, uint32_t n);
    bool WorkOutTargets(const float* envelopes, uint32_t n, float* bases, float* lows);
    void RunDelays(const float* a, const float* b, uint32_t n, float* delayedA, float* delayedB);
    template <bool SoftClip>
    void ApplyGain(float* a, float* b, uint32_t n, const float* bases, const float* lows, float* targets,
                   float* nextLevels, uint32_t nextCount);
    template <bool SoftClip>
    void ApplySteadyGain(float* a, float* b, uint32_t n);

    float attackMs_ = 10.0f;
    float releaseMs_ = 100.0f;
    float gain_ = 1.0f;
    float envelope_ = 0.0f;
    float attackCoeff_ = 0.0f;
    float releaseCoeff_ = 0.0f;
    float decayCoeff_ = 0.0f;
    float inverseRatio_ = 1.0f;
    float threshold_ = 1.0f;
    float drive_ = 1.0f;  // 1.0: no soft clip
    float wet_ = 1.0f;
    float dry_ = 0.0f;
    float outputGain_ = 1.0f;
    float gainTable_[LEVEL_HISTOGRAM_BINS] = {};
    float delayA_[DYNAMICS_DELAY_LENGTH] = {};
    float delayB_[DYNAMICS_DELAY_LENGTH] = {};
    int32_t lookahead_ = 50;
    int32_t delayIndex_ = 0;
    LevelHistogram histogram_ = {};
    uint32_t ring_[LEVEL_RING_LENGTH];
    int32_t ringIndex_ = 0;
    uint32_t sampleRate_ = 44100;
    int32_t entryCounter_ = 0;
    bool keepsHistogram_ = true;
};
