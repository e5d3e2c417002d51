-- A content database too old to migrate, with a full-text table whose shadow tables go with it.
CREATE TABLE messages (id INTEGER PRIMARY KEY, title TEXT);
INSERT INTO messages VALUES (1, 'Ancien');
CREATE TABLE lines (id INTEGER PRIMARY KEY, message INTEGER REFERENCES messages(id));
INSERT INTO lines VALUES (1, 1);
CREATE VIRTUAL TABLE sentences_fts USING fts5(text);
INSERT INTO sentences_fts VALUES ('une phrase');
CREATE VIEW all_messages AS SELECT * FROM messages;
PRAGMA user_version = 6;
