-- A user database of the first format (English table names).
CREATE TABLE categories (guid TEXT, name TEXT, color INTEGER, sort_order INTEGER, updated_at TEXT, deleted INTEGER);
CREATE TABLE highlights (guid TEXT, message_id TEXT, sentence_ids TEXT, category_guid TEXT, updated_at TEXT,
  deleted INTEGER);
CREATE TABLE notes (guid TEXT, text TEXT, message_id TEXT, sentence_id INTEGER, updated_at TEXT, deleted INTEGER);
CREATE TABLE positions (message_id TEXT, position_ms INTEGER, updated_at TEXT);
CREATE TABLE search_history (query TEXT, hit_count INTEGER, updated_at TEXT);
CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT INTO categories VALUES ('c1', 'Jaune', 4294967040, 1, '2024-01-01', 0);
INSERT INTO highlights VALUES ('h1', 'fr:63-0317', '3,4', 'c1', '2024-01-02', 0);
INSERT INTO notes VALUES ('n1', 'Belle phrase', 'fr:63-0317', 3, '2024-01-03', 0);
INSERT INTO positions VALUES ('fr:63-0317', 120000, '2024-01-04');
INSERT INTO search_history VALUES ('foi', 12, '2024-01-05');
INSERT INTO kv VALUES ('etat:lecteur', '{"a":1}');
PRAGMA user_version = 1;
