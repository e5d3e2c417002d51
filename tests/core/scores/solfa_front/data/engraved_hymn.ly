% A four-bar hymn tune in G major and 3/4 with one verse, engraved as a music publisher's PDF would be: the staff
% notation that the import sends to recognition. make_engraved_hymn.py turns it into engraved_hymn.pdf.
\version "2.24.0"
\header {
  title = "Cantique du matin"
  tagline = ##f
}
\paper {
  #(set-paper-size "a4")
}
melody = \relative g' {
  \clef treble
  \key g \major
  \time 3/4
  g4 a b | c2 b4 | a4 g a | g2. \bar "|."
}
verse = \lyricmode {
  Lou -- ez le Sei -- gneur, ô peu -- ple ra -- che -- té
}
\score {
  <<
    \new Voice = "chant" { \melody }
    \new Lyrics \lyricsto "chant" { \verse }
  >>
  \layout { }
}
