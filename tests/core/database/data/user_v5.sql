-- A user database at version 5 with keep-awake and paragraph numbers, before the reading page columns.
CREATE TABLE "Parametre" ("IDParametre" INTEGER PRIMARY KEY, "ThemePrefere" INTEGER DEFAULT 0, "TaillePoliceInterface" INTEGER DEFAULT 100,
  "Langue" TEXT NOT NULL DEFAULT 'fr', "DernierMessageLu" TEXT, "SuivreAudio" INTEGER NOT NULL DEFAULT 1,
  "DecalageSyncMs" INTEGER NOT NULL DEFAULT -250, "VitesseLecture" REAL NOT NULL DEFAULT 1.0,
  "AdresseServeur" TEXT NOT NULL DEFAULT 'http://127.0.0.1:8000', "VerifierMisesAJour" INTEGER NOT NULL DEFAULT 1,
  "TelechargerAudioAuto" INTEGER NOT NULL DEFAULT 0,
  "ModeLecture" INTEGER NOT NULL DEFAULT 0, "ModulesInactifs" TEXT NOT NULL DEFAULT '',
  "EmpecherVeille" INTEGER NOT NULL DEFAULT 0, "NumerosParagraphes" INTEGER NOT NULL DEFAULT 0);
CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT INTO kv VALUES ('etat:lecteur', '{"a":1}');
INSERT INTO "Parametre" ("IDParametre", "ModeLecture", "EmpecherVeille") VALUES (1, 1, 1);
PRAGMA user_version = 5;
