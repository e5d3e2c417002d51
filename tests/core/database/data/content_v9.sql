-- A content database at version 9: no "Edition", no "Traduction_Interface", none of the four late indexes.
CREATE TABLE "Langue" ("IDLangue" INTEGER PRIMARY KEY AUTOINCREMENT, "Libelle_langue" TEXT NOT NULL,
  "Icone_langue" TEXT NOT NULL DEFAULT '', "Abrev" TEXT NOT NULL UNIQUE, "Statut" INTEGER NOT NULL DEFAULT 1);
CREATE TABLE "Categorie" ("IDCategorie" INTEGER PRIMARY KEY AUTOINCREMENT, "NomCategorie" TEXT NOT NULL,
  "Code" TEXT NOT NULL UNIQUE, "CodeParent" TEXT, "TypeContenu" TEXT NOT NULL, "Icone" TEXT NOT NULL DEFAULT 'folder',
  "Ordre" INTEGER NOT NULL DEFAULT 0, "Description" TEXT NOT NULL DEFAULT '', "Filtres" TEXT);
CREATE TABLE "Orateur" ("IDOrateur" INTEGER PRIMARY KEY AUTOINCREMENT, "NomComplet" TEXT NOT NULL UNIQUE,
  "Image" BLOB, "urlimage" TEXT);
CREATE TABLE "Orateur_Categorie" ("IDOrateur" INTEGER NOT NULL, "CodeCategorie" TEXT NOT NULL,
  PRIMARY KEY ("IDOrateur", "CodeCategorie"));
CREATE TABLE "Lieu_Expo" ("IDLieu" INTEGER PRIMARY KEY AUTOINCREMENT, "Ville" TEXT NOT NULL,
  "Pays" TEXT NOT NULL DEFAULT '', "IDLangue" INTEGER NOT NULL);
CREATE TABLE "Serie_Sermon" ("IDSerie" INTEGER PRIMARY KEY AUTOINCREMENT, "IDLangue" INTEGER NOT NULL,
  "NomSerie" TEXT NOT NULL, "Code" TEXT NOT NULL, "IDCategorie" INTEGER);
CREATE TABLE "Contenus" ("IDsermon" INTEGER PRIMARY KEY AUTOINCREMENT, "IDLangue" INTEGER NOT NULL,
  "IDCategorie" INTEGER NOT NULL, "IDSerie_Expo" INTEGER, "IDLieu" INTEGER, "Duree_Sermon" TEXT,
  "Titre_Sermon" TEXT NOT NULL, "Date_et_Heure_Preche" TEXT, "Orateur_Sermon" TEXT, "Titre_original_Sermon" TEXT,
  "Date_et_Heure_Retransmis" TEXT, "CodeSermon" INTEGER DEFAULT 0, "IDOrateur" INTEGER, "Identifiant" TEXT NOT NULL,
  "CodeDate" TEXT NOT NULL DEFAULT '', "Annee" INTEGER, "Salle" TEXT NOT NULL DEFAULT '');
CREATE TABLE "Sermon_Audio" ("IDAudio_Sermon" INTEGER PRIMARY KEY AUTOINCREMENT, "IDLangue" INTEGER NOT NULL,
  "DureeAudio" TEXT, "IDsermon" INTEGER, "CheminAudio" TEXT NOT NULL, "CodeSermon" TEXT NOT NULL,
  "Source" TEXT NOT NULL, "Empreinte" TEXT, "Taille" INTEGER, "TypeMime" TEXT);
CREATE TABLE "Video_Expo" ("IDVideo_Expo" INTEGER PRIMARY KEY AUTOINCREMENT, "IDLangue" INTEGER NOT NULL,
  "DureeVideo" TEXT, "cheminVideo" TEXT NOT NULL, "IDsermon" INTEGER NOT NULL);
CREATE TABLE "Ouvrage" ("IDOuvrage" INTEGER PRIMARY KEY AUTOINCREMENT, "IDLangue" INTEGER NOT NULL,
  "IDCategorie" INTEGER NOT NULL, "IDLieu" INTEGER, "Titre_Ouvrage" TEXT NOT NULL, "Date_Edition" TEXT,
  "Auteur_Ouvrage" TEXT, "Titre_original_Ouvrage" TEXT, "Date_Imprime" TEXT, "CodeOuvrage" INTEGER DEFAULT 0,
  "IDOrateur" INTEGER, "Identifiant" TEXT NOT NULL, "CodeDate" TEXT NOT NULL DEFAULT '', "Annee" INTEGER);
CREATE VIEW "Vue_Contenus" AS SELECT 'sermon' AS type, "IDsermon" AS rid FROM "Contenus";
INSERT INTO "Langue" ("Libelle_langue", "Abrev") VALUES ('Français', 'fr');
INSERT INTO "Categorie" ("NomCategorie", "Code", "TypeContenu") VALUES ('Sermon', 'sermons', 'sermons');
INSERT INTO "Contenus" ("IDLangue", "IDCategorie", "Titre_Sermon", "Identifiant") VALUES (1, 1, 'La foi', '63-0317');
INSERT INTO "Ouvrage" ("IDLangue", "IDCategorie", "Titre_Ouvrage", "Identifiant") VALUES (1, 1, 'Un livre', 'L1');
PRAGMA user_version = 9;
CREATE VIRTUAL TABLE "Recherche_Contenu" USING fts5("Contenu", "Type" UNINDEXED,
  "IDContenu" UNINDEXED, "Abrev" UNINDEXED, "NumContenu" UNINDEXED, "PremierePhrase" UNINDEXED,
  tokenize = 'unicode61 remove_diacritics 2');
INSERT INTO "Recherche_Contenu" ("Contenu", "Type", "IDContenu", "Abrev", "NumContenu") VALUES
  ('La foi est', 'sermon', 1, 'fr', 1), ('une ferme assurance', 'sermon', 1, 'fr', 2), ('Page', 'ouvrage', 1, 'fr', 1);
