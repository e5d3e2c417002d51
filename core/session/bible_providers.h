// The providers of the Bible pages and of what is kept over the annotation repository: the library's categories,
// one Bible controller per library category, one annotations controller per Bible chapter, the annotations page's
// controller, and the song lists.
// All of them live in the opened profile's scope.
#pragma once

#include "core/app/providers.h"
#include "core/error.h"

namespace sorel {

class AnnotationsController;
class BibleAnnotationsController;
class BibleController;
class CategoryController;
class SongListsController;

// A provider that may have no value here (no profile, no server address): none instead of its failure.
template <typename T>
std::shared_ptr<T> optionalRead(Ref& ref, const Provider<T>& provider)
{
    try {
        return ref.watch(provider);
    } catch (const SorelError&) {
        return nullptr;
    }
}

// The language setting of the profile, publishing only when it changes ("fr" without settings).
const Provider<StateNotifier<QString>>& interfaceLanguageProvider();
// The library's category tree, refreshed from the server for the content language.
const Provider<CategoryController>& categoriesProvider();
// Keyed by the library category code; the controller is built again when the interface language changes.
const ProviderFamily<BibleController>& bibleControllerProvider();
// Keyed by the chapter id (`bibleChapterId`); the chapter starts loading when first read.
const ProviderFamily<BibleAnnotationsController>& bibleAnnotationsProvider();
// Every annotation of the profile, for the annotations page; it builds its state when first read.
const Provider<AnnotationsController>& annotationsControllerProvider();
// Moved by whoever changed annotations outside the annotations page (the reader): the page's controller reads
// its annotations again.
const Provider<StateNotifier<int>>& annotationsRevisionProvider();
// The song lists kept for sync; they start loading when first read.
const Provider<SongListsController>& songListsProvider();

} // namespace sorel
