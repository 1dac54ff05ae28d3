/*
 * Repairs names as found and settles each one in its place (keyed by the Place string) for one
 * run. Each place keeps the names the run gave, the names kept for entries still to come, and the
 * counters of their "(n)" forms. StartRun clears all of that. Keep or KeepEntries runs before a
 * folder's entries are settled, each entry then goes through Repair and SettleFile or
 * SettleFolder, and Forget runs when an entry ends unnamed. Every lookup keys on the case-folded
 * name, and the last place and the last folded name are cached because the names of one folder
 * come one after another.
 */
#include "recovery/uOutputNames.h"

#include "_shared_units/units/uFileNames.h"
#include "engine/e_uGeneral.h"
#include "recovery/uSelectionWalk.h"

#include <algorithm>

bool HasRefusedSymbol(const QString &Name)
{
    return std::any_of(Name.cbegin(), Name.cend(), IsRefusedFileNameChar);
}

// A name with nothing refused goes straight to SafeFileName. Otherwise each refused character is
// swapped one for one, so "a:b?.txt" with '_' becomes "a_b_.txt" before SafeFileName's own rules
// apply.
QString RepairFileName(const QString &Name, QChar Replacement)
{
    if (!HasRefusedSymbol(Name))
        return SafeFileName(Name);
    QString s = Name;
    for (QChar &c : s)
        if (IsRefusedFileNameChar(c))
            c = Replacement;
    return SafeFileName(s);
}

// Only the first character of the setting counts, so "ab" gives 'a'. An empty setting, or a first
// character that would itself need repair (refused, C0, DEL or C1 control, surrogate half, space
// or '.'), falls back to '_'.
QChar ReplacementSymbol(const QString &Setting)
{
    if (Setting.isEmpty())
        return QLatin1Char('_');
    const QChar c = Setting.front();
    if (IsRefusedFileNameChar(c) || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c.isSurrogate()
        || c == QLatin1Char('.') || c.isSpace())
        return QLatin1Char('_');
    return c;
}

// Found is repaired again to tell the cases apart. If the repair leaves Found unchanged, only a
// clash explains Written. If the repair alone gives Written (case aside), only the repair is
// named; otherwise both are. Example: Found "a:b.txt" with '_', written "a_b (2).txt", gives the
// repair text with "_" in place of :, and the clash.
QString RenameReason(const QString &Found, const QString &Written, QChar Replacement, bool Typed)
{
    const QString repaired = RepairFileName(Found, Replacement);
    // The character that took the place of the refused ones is named with them: it shows in the
    // written name only, and may be another than the options hold (one ticked in a rename
    // question). Control characters have their own mark (SafeFileName) and are not among them.
    QString refused;
    // With a null Replacement no refused characters are listed, so the "in place of" part is left
    // out below.
    if (!Replacement.isNull())
        for (const QChar c : Found)
            if (IsRefusedFileNameChar(c) && !refused.contains(c))
                refused += (refused.isEmpty() ? QString() : QStringLiteral(" ")) + c;
    const QString inPlace = QStringLiteral("\"%1\" in place of %2").arg(Replacement).arg(refused);
    if (Typed) {
        const QString typed = QStringLiteral("the name given in answer to a question");
        // A typed name mentions the replacement only when what was written equals Found repaired,
        // case aside.
        if (!refused.isEmpty() && repaired.compare(Written, Qt::CaseInsensitive) == 0)
            return typed + QStringLiteral(", with ") + inPlace;
        return typed;
    }
    QString repair = QStringLiteral("a file name holds no control characters, no \\ / : * ? \" < > | and at most "
                                    "255 bytes");
    if (!refused.isEmpty())
        repair += QStringLiteral("; written with ") + inPlace;
    const QString clash = QStringLiteral("another entry of the folder has the name");
    if (repaired == Found)
        return clash;
    return repaired.compare(Written, Qt::CaseInsensitive) == 0 ? repair : repair + QStringLiteral(", and ") + clash;
}

// Drops the "for all" answers and Skip All (9) of an earlier run, along with every place.
// FLastPlace points into FPlaces, so it must go with them.
void TOutputNames::StartRun()
{
    FRenameAnswer = 1;
    FExistsAnswer = rrSkip;
    FPlaces.clear();
    FKeptOf.clear();
    FLastPlaceName.clear();
    FLastPlace = nullptr;
}

QString TOutputNames::Folded(const QString &Name) const
{
    // The null test makes the first call compute even for an empty Name, which would otherwise
    // equal the empty cached name.
    if (Name != FLastFoldedName || FLastFolded.isNull()) {
        FLastFolded = Name.toCaseFolded();
        FLastFoldedName = Name;
    }
    return FLastFolded;
}

TOutputNames::TPlace *TOutputNames::Find(const QString &Place) const
{
    // A miss makes no place and leaves the cache alone, so const callers never add one. The cached
    // pointer survives later insertions because unordered_map does not move its elements on
    // rehash.
    if (FLastPlace && Place == FLastPlaceName)
        return FLastPlace;
    const auto it = FPlaces.find(Place);
    if (it == FPlaces.end())
        return nullptr;
    FLastPlaceName = Place;
    FLastPlace = const_cast<TPlace *>(&it->second);
    return FLastPlace;
}

TOutputNames::TPlace &TOutputNames::At(const QString &Place)
{
    if (TPlace *place = Find(Place))
        return *place;
    // operator[] makes an empty place: nothing given or kept, and fresh "(n)" counters.
    FLastPlace = &FPlaces[Place];
    FLastPlaceName = Place;
    return *FLastPlace;
}

bool TOutputNames::Repair(QString &Name, bool IsFolder, bool *Typed)
{
    if (Typed)
        *Typed = false;
    // Only a name holding a refused character can be asked about or skipped, but every name then
    // goes through RepairFileName. Skip All (9) is checked first and holds for the rest of the
    // run.
    if (HasRefusedSymbol(Name)) {
        if (FRenameAnswer == 9)
            return false;
        if (CanReplaceSymbols) {
            FRenameAnswer = 1;
        } else {
            // Without a ValidName callback the answer is 7, so the entry is skipped. After answer
            // 1, Name is whatever the dialog left in it, and any refused character still in it is
            // replaced below.
            FRenameAnswer = ValidName ? ValidName(Name, IsFolder) : 7;
            if (FRenameAnswer != 1)
                return false;
            if (Typed)
                *Typed = true;
            QChar chosen;
            // From the next name on, silent replacement may answer without a dialog, with the
            // character chosen here.
            if (ReplaceChosen && ReplaceChosen(chosen)) {
                CanReplaceSymbols = true;
                UnknownSymbol = chosen;
            }
        }
    }
    Name = RepairFileName(Name, UnknownSymbol);
    return !Name.isEmpty();
}

void TOutputNames::Keep(const QString &Place, int Owner, const QString &FoundName, bool Deleted, bool IsFolder)
{
    // Only a name that needs no repair is kept, since a repaired name is what must yield. Negative
    // owners keep nothing, and a name the run already gave in the place is kept for no one.
    if (Owner < 0 || FoundName.isEmpty() || HasRefusedSymbol(FoundName) || RepairFileName(FoundName, UnknownSymbol) != FoundName)
        return;
    const QString key = Folded(FoundName);
    TPlace &place = At(Place);
    if (place.Given.contains(key))
        return;
    // Found or made in one look-up: a new entry has no owner yet.
    TKept &kept = place.Kept[key];
    // Example: deleted entry 3 kept "A.txt", and live entry 5 with "a.TXT" takes it over. Entry 3
    // loses its FKeptOf record, so a later Forget(3) cannot erase entry 5's name. A second live or
    // a second deleted claimant keeps nothing.
    if (kept.Owner >= 0) {
        if (Deleted || !kept.Deleted || kept.Owner == Owner)
            return;
        // A live entry takes the name from a deleted one.
        FKeptOf.remove(kept.Owner);
    }
    kept = {Owner, Deleted, IsFolder};
    // An owner keeps at most one name, so whatever it kept under another key or in another place
    // is freed. The same owner and key returned above, so this cannot erase the entry just
    // written.
    Forget(Owner);
    FKeptOf.insert(Owner, {&place, key});
}

void TOutputNames::KeepEntries(const TRecoveryMasterLink &Link, const std::vector<int> &Numbers, bool FoldersKept,
                               const std::function<QString(int FileNumber, bool IsFolder)> &PlaceOf)
{
    for (const int n : Numbers) {
        const bool folder = Link.GetFileIsFolder(n);
        if (folder && !FoldersKept)
            continue;
        const QString name = Link.GetFileName(n);
        Keep(PlaceOf(n, folder), n, folder ? OutputFolderName(name) : name, Link.GetFileDeleted(n), folder);
    }
}

void TOutputNames::Forget(int Owner)
{
    const auto it = FKeptOf.find(Owner);
    if (it == FKeptOf.end())
        return;
    TByName<TKept> &kept = it->first->Kept;
    const auto own = kept.find(it->second);
    // The kept name is erased only while it is still Owner's.
    if (own != kept.end() && own->second.Owner == Owner)
        kept.erase(own);
    FKeptOf.erase(it);
}

bool TOutputNames::Given(const QString &Place, const QString &Name) const
{
    const TPlace *place = Find(Place);
    return place && place->Given.contains(Folded(Name));
}

TOutputNames::THeld TOutputNames::Held(const QString &Place, int Owner, const QString &Name) const
{
    const TPlace *place = Find(Place);
    if (!place)
        return THeld::No;
    const QString key = Folded(Name);
    const auto given = place->Given.find(key);
    if (given != place->Given.end())
        return given->second.Folder ? THeld::Folder : THeld::File;
    // Given names block every owner, but a kept name blocks only other entries, so an entry may
    // always take its own kept name.
    const auto kept = place->Kept.find(key);
    if (kept == place->Kept.end() || kept->second.Owner == Owner)
        return THeld::No;
    return kept->second.Folder ? THeld::Folder : THeld::File;
}

void TOutputNames::Give(const QString &Place, int Owner, const QString &Name, bool IsFolder)
{
    // This frees Owner's kept name, which may be this very key, before the name is given. The
    // first spelling given stays, so giving "PHOTOS" after "Photos" keeps "Photos".
    Forget(Owner);
    // Found or made in one look-up: a name given has a spelling.
    TGiven &given = At(Place).Given[Folded(Name)];
    if (given.Name.isEmpty())
        given = {Name, IsFolder};
}

TNameStep TOutputNames::SettleFile(const QString &Place, int Owner, QString &Name, const QString &Location,
                                   const TBefore &Before, bool *Typed, const QString &Found, const QString &NumberFrom)
{
    bool typed = false;
    // Name on entry, so the prompt is headed with Found only while the name is still just the
    // repair.
    const QString repaired = Name;
    const auto standing = [&Before](const QString &n) { return Before ? Before(n) : TStanding::Nothing; };
    // A "(n)" candidate must be free of the run's names and of what stood there before.
    const auto taken = [&](const QString &n) {
        return Held(Place, Owner, n) != THeld::No || standing(n) != TStanding::Nothing;
    };
    const auto skip = [&] {
        Forget(Owner);
        return TNameStep::Skip;
    };
    const auto take = [&](TNameStep Step) {
        Give(Place, Owner, Name, false);
        if (Typed)
            *Typed = typed;
        return Step;
    };
    // Each round either ends the step or changes the name; the bound keeps a prompt that
    // keeps giving taken names from asking for ever.
    for (int round = 0; round < 1000; ++round) {
        if (Name.isEmpty())
            return skip();
        // A name the run gave, or kept for another entry, takes the next "(n)" form with no
        // question. The form counts from NumberFrom unless the user typed this name, and the
        // place's Numbers resume from the last one tried.
        if (Held(Place, Owner, Name) != THeld::No) {
            // The run's own: never written over, never asked about.
            const QString proposal =
                FileExistsProposal(!typed && !NumberFrom.isEmpty() ? NumberFrom : Name, taken, &At(Place).Numbers);
            if (proposal.isEmpty())
                return skip();
            Name = proposal;
            typed = false;
            continue;
        }
        const TStanding before = standing(Name);
        if (before == TStanding::Nothing)
            return take(TNameStep::Write);
        // Only a file that stood there before may be replaced; a folder or anything else may not.
        const bool canReplace = before == TStanding::File;
        const QString proposal =
            FileExistsProposal(!typed && !NumberFrom.isEmpty() ? NumberFrom : Name, taken, &At(Place).Numbers);
        // An answer "for all" stands for the rest of the run; any other is asked each time.
        QString newName;
        // Replace All, Rename All and Skip All stand for the rest of the run, and any other answer
        // is asked again. Without a FileExists callback the answer is Skip.
        if (FExistsAnswer != rrReplaceAll && FExistsAnswer != rrRenameAll && FExistsAnswer != rrSkipAll)
            FExistsAnswer = FileExists ? FileExists(!typed && Name == repaired && !Found.isEmpty() ? Found : Name, Name,
                                                    Location, proposal, canReplace, newName)
                                       : rrSkip;
        switch (FExistsAnswer) {
        case rrReplace:
        case rrReplaceAll:
            if (canReplace)
                return take(TNameStep::Replace);
            // Not offered for what cannot be written over: the proposal, as Replace All takes it.
            if (proposal.isEmpty())
                return skip();
            Name = proposal;
            typed = false;
            break;
        case rrRename:
            // The typed name is trimmed and repaired, then checked from the top like any other. An
            // empty answer leaves Name empty, and the next round skips.
            Name = newName.trimmed().isEmpty() ? QString() : RepairFileName(newName.trimmed(), UnknownSymbol);
            typed = true;
            break;
        case rrRenameAll:
            if (proposal.isEmpty())
                return skip();
            Name = proposal;
            typed = false;
            break;
        // rrSkip, rrSkipAll and any unknown answer end the entry unnamed and free what was kept
        // for it.
        default:
            return skip();
        }
    }
    // Reached only after 1000 rounds without a settled name.
    return skip();
}

bool TOutputNames::SettleFolder(const QString &Place, int Owner, QString &Name, const TBefore &Before,
                                bool EnterRunFolders)
{
    const auto standing = [&Before](const QString &n) { return Before ? Before(n) : TStanding::Nothing; };
    const auto taken = [&](const QString &n) {
        return Held(Place, Owner, n) != THeld::No || standing(n) != TStanding::Nothing;
    };
    if (Name.isEmpty()) {
        Forget(Owner);
        return false;
    }
    // The checks run in this order. A run folder is entered when EnterRunFolders is set. A name
    // neither given nor kept for another entry is taken when nothing or a folder stood there.
    // Every other case takes the first free "(n)" form.
    const THeld held = Held(Place, Owner, Name);
    if (held == THeld::Folder && EnterRunFolders) {
        Give(Place, Owner, Name, true);
        // "photos" entering the run's "Photos" goes on under "Photos", matching what was written.
        Name = At(Place).Given[Folded(Name)].Name;
        return true;
    }
    if (held == THeld::No) {
        const TStanding before = standing(Name);
        if (before == TStanding::Nothing || before == TStanding::Folder) {
            Give(Place, Owner, Name, true);
            return true;
        }
    }
    const QString proposal = FileExistsProposal(Name, taken, &At(Place).Numbers);
    // With no free form the folder is dropped and its kept name freed.
    if (proposal.isEmpty()) {
        Forget(Owner);
        return false;
    }
    Name = proposal;
    Give(Place, Owner, Name, true);
    return true;
}
