#pragma once

// What a test of the program uses: fixture catalogs, scripted dialogs, the window driver.
#include "AccessDamage.h"
#include "CatalogFixture.h"
#include "FakeDialogs.h"
#include "KillAtSyscall.h"
#include "LocalPgServer.h"
#include "OtherSession.h"
#include "RunStatements.h"
#include "SchemaReads.h"
#include "ServerFaultTools.h"
#include "TcpRelay.h"
#include "ToolRun.h"
#include "WindowDriver.h"

namespace qh {
using test::AccessPageSize;
using test::AccessSample;
using test::AllEngines;
using test::CanTrace;
using test::CatalogFixture;
using test::CopyAccessSample;
using test::EncodedWithHeaderKey;
using test::EncryptedAfterTheTableList;
using test::Engine;
using test::EngineCaseName;
using test::Entry;
using test::FakeDialogs;
using test::FileSizeLimit;
using test::HoldsOpen;
using test::LocalPgServer;
using test::ReadFile;
using test::ReadOnlyFile;
using test::RelayTarget;
using test::RunKillingAtFileChange;
using test::RunStatements;
using test::RunTool;
using test::SchemaReads;
using test::ScrambledPages;
using test::SetByte;
using test::SetFourBytesFf;
using test::SharedPgServer;
using test::ShortReplyWait;
using test::StoppedProcess;
using test::TableLock;
using test::TcpRelay;
using test::ThroughRelay;
using test::ToolRun;
using test::TracedRun;
using test::VersionsOf;
using test::WaitUntilHoldsOpen;
using test::WindowDriver;
using test::WithDatabasePassword;
using test::WriteFile;
using test::WriteLock;
using test::ZeroPage;
} // namespace qh
