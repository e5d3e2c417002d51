// Paragraphs of made-up French preaching with the word frequencies of running text: function words ("de", "la",
// "et") in nearly every paragraph, a few hundred common words ("dieu", "grâce", "parole") in many, a long tail of
// rare words in few, and a handful of names in a few dozen. The same seed gives the same paragraphs, so that the
// search tests and benchmarks can rebuild a library of any size.
#pragma once

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace sorel::test {

class FrenchCorpus {
public:
    explicit FrenchCorpus(std::uint64_t seed = 20260518)
        : state_(seed)
    {
        static const char* const function[] = {
            "de", "la", "le", "et", "les", "à", "il", "que", "des", "en", "un", "une", "du", "est", "nous", "vous",
            "qui", "dans", "ne", "pas", "ce", "se", "pour", "au", "sur", "par", "avec", "son", "sa", "ses", "mais",
            "comme", "on", "tout", "plus", "lui", "je", "a", "été", "cette", "aux", "leur", "ils", "elle", "sont",
            "y", "si", "bien", "où", "même", "fait", "dit"};
        static const char* const common[] = {
            "dieu", "seigneur", "parole", "grâce", "foi", "esprit", "christ", "jésus", "église", "amour", "vie",
            "homme", "frère", "monde", "jour", "temps", "cœur", "ciel", "terre", "peuple", "saint", "prière",
            "lumière", "vérité", "chemin", "paix", "royaume", "promesse", "semence", "puissance", "gloire", "sang",
            "croix", "nom", "père", "fils", "œuvre", "mort", "pécheur", "péché", "salut", "délivrance", "onction",
            "vision", "prophète", "message", "bible", "écriture", "ange", "nuit", "eau", "feu", "pain", "vin",
            "main", "yeux", "voix", "force", "chose", "heure", "moment", "âme", "corps", "chair", "baptême",
            "sacrifice", "alliance", "loi", "témoignage", "miracle", "guérison", "malade", "espérance", "moisson",
            "semeur", "lampe", "huile", "quotidien", "sagesse", "justice", "colère", "repentance", "résurrection"};
        for (const char* w : function)
            function_.push_back(w);
        for (const char* w : common)
            common_.push_back(w);
        while (common_.size() < 300)
            common_.push_back(madeUp(3));
        while (tail_.size() < 40000)
            tail_.push_back(madeUp(2 + int(next() % 3)));
        // Zipf-like weights; the common words' offset keeps "dieu" to about one word in a hundred.
        functionEnds_ = cumulative(function_.size(), 1.0);
        commonEnds_ = cumulative(common_.size(), 8.0);
        tailEnds_ = cumulative(tail_.size(), 1.0);
    }

    static const std::array<const char*, 4>& names()
    {
        static const std::array<const char*, 4> all{"Melchisédek", "Nabuchodonosor", "Zorobabel", "Josaphat"};
        return all;
    }

    // The next paragraph: 1 to 9 sentences of 6 to 24 words; `sentences` receives their count.
    QByteArray paragraph(int* sentences = nullptr)
    {
        const int count = 1 + int(next() % 9);
        if (sentences)
            *sentences = count;
        QByteArray text;
        for (int s = 0; s < count; ++s) {
            const int length = 6 + int(next() % 19);
            for (int w = 0; w < length; ++w) {
                QByteArray word = pick();
                if (w == 0 && word.at(0) >= 'a' && word.at(0) <= 'z')
                    word[0] = char(word.at(0) - 'a' + 'A');
                text += word;
                text += w + 1 < length ? " " : (s + 1 < count ? ". " : ".");
            }
        }
        return text;
    }

private:
    std::uint32_t next()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t(state_ >> 33);
    }
    double unit() { return double(next()) / double(1u << 31); }

    QByteArray madeUp(int syllables)
    {
        static const char* const parts[] = {"ra", "mi", "to", "lu", "ve", "sa", "po", "ni", "que", "dé", "ri", "an",
                                            "on", "el", "pré", "ti", "ro", "ma", "ce", "bu", "sel", "fon", "gri", "tan"};
        QByteArray word;
        for (int i = 0; i < syllables; ++i)
            word += parts[next() % 24];
        return word;
    }

    static std::vector<double> cumulative(std::size_t n, double offset)
    {
        std::vector<double> ends(n);
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            ends[i] = sum += 1.0 / (double(i) + offset);
        return ends;
    }
    const QByteArray& from(const QList<QByteArray>& words, const std::vector<double>& ends)
    {
        const double at = unit() * ends.back();
        const auto it = std::upper_bound(ends.begin(), ends.end(), at);
        return words[std::min<qsizetype>(it - ends.begin(), words.size() - 1)];
    }
    QByteArray pick()
    {
        const double r = unit();
        if (r < 0.0001)
            return names()[next() % names().size()];
        if (r < 0.48)
            return from(function_, functionEnds_);
        if (r < 0.78)
            return from(common_, commonEnds_);
        return from(tail_, tailEnds_);
    }

    std::uint64_t state_;
    QList<QByteArray> function_, common_, tail_;
    std::vector<double> functionEnds_, commonEnds_, tailEnds_;
};

} // namespace sorel::test
