-- The delivered database: the 17 tables, one narrow index per table for instant counts,
-- the service details row, one row in every record table and starter reference lists.
-- Every field is TEXT; dates are yyyy-MM-dd, amounts "###0.00".

CREATE TABLE "Booking" (
    "Date" TEXT, "Lake" TEXT, "Name" TEXT, "Address" TEXT, "Address2" TEXT, "City" TEXT, "State" TEXT,
    "ZipCode" TEXT, "Telephone" TEXT, "Work Phone" TEXT, "Cell Phone" TEXT, "Email" TEXT, "Type" TEXT,
    "Meet At" TEXT, "Lodging" TEXT, "Notes" TEXT, "Total Charge" TEXT, "Deposit Amount" TEXT,
    "Deposit Received" TEXT, "Paid By" TEXT, "Balance Due" TEXT, "Billing Notes" TEXT, "Weather" TEXT,
    "Air Temp" TEXT, "Wind Speed" TEXT, "Wind Direction" TEXT, "Water Temp" TEXT, "Water Color" TEXT,
    "Lake Area" TEXT, "Depth" TEXT, "Structure" TEXT, "Species" TEXT, "Big Fish" TEXT, "Weight" TEXT,
    "Length" TEXT, "Total Fish" TEXT, "Lure" TEXT, "Lure Color" TEXT, "Remarks" TEXT, "Picture" TEXT,
    "GS Qty" TEXT, "GS Total" TEXT, "Goods" TEXT, "Goods Cost" TEXT, "Goods Qty" TEXT, "Goods Total" TEXT,
    "Sub Total" TEXT, "Tax Rate" TEXT, "Tax" TEXT, "Charge Total" TEXT, "Less Deposit" TEXT);
CREATE TABLE "Phone" (
    "Name" TEXT, "Address" TEXT, "City" TEXT, "State" TEXT, "Zip Code" TEXT, "Home Telephone Number" TEXT,
    "Work Telephone Number" TEXT, "Mobile Phone Number" TEXT, "Email" TEXT, "Remarks" TEXT);
CREATE TABLE "Guide Info" (
    "Guide Name" TEXT, "Address" TEXT, "City" TEXT, "State" TEXT, "ZipCode" TEXT, "Phone" TEXT, "Email" TEXT,
    "Website" TEXT);
CREATE TABLE "Lakes Fished" ("Lake" TEXT);
CREATE TABLE "Marinas" ("Ramps" TEXT);
CREATE TABLE "Trip Type" ("Trip Type" TEXT);
CREATE TABLE "Trip Rates" ("Trip Rates" TEXT);
CREATE TABLE "Deposits" ("Deposits" TEXT);
CREATE TABLE "Species" ("Fish" TEXT);
CREATE TABLE "Lures" ("Bait" TEXT);
CREATE TABLE "Lure Color" ("Color" TEXT);
CREATE TABLE "Reminder" ("Date" TEXT, "Reminder" TEXT);
CREATE TABLE "Rods" (
    "Reel Make" TEXT, "Reel Model" TEXT, "Reel Type" TEXT, "Reel Note" TEXT, "Rod Make" TEXT, "Rod Model" TEXT,
    "Rod Length" TEXT, "Rod Note" TEXT);
CREATE TABLE "Boat" ("Boat" TEXT, "Serial" TEXT, "Maint" TEXT, "Motor" TEXT, "SerialM" TEXT, "MaintM" TEXT);
CREATE TABLE "Equipment" (
    "Item" TEXT, "Make" TEXT, "Model" TEXT, "Serial No" TEXT, "Price" TEXT, "Remarks" TEXT);
CREATE TABLE "Patterns" (
    "Lake" TEXT, "Month" TEXT, "Air Temp" TEXT, "Water Temp" TEXT, "Moon Phase" TEXT, "Structure" TEXT,
    "Lure" TEXT, "Lure Color" TEXT, "Best Depth" TEXT, "Pattern" TEXT, "Remarks" TEXT);
CREATE TABLE "Diary" ("Date" TEXT, "Subject" TEXT, "Page" TEXT);

-- SQLite counts rows through the smallest index; a narrow one keeps every count instant
-- (the one-field reference tables are as narrow as an index already).
CREATE INDEX "Booking count" ON "Booking" ("Date");
CREATE INDEX "Phone count" ON "Phone" ("State");
CREATE INDEX "Guide Info count" ON "Guide Info" ("State");
CREATE INDEX "Reminder count" ON "Reminder" ("Date");
CREATE INDEX "Rods count" ON "Rods" ("Reel Type");
CREATE INDEX "Boat count" ON "Boat" ("Serial");
CREATE INDEX "Equipment count" ON "Equipment" ("Serial No");
CREATE INDEX "Patterns count" ON "Patterns" ("Month");
CREATE INDEX "Diary count" ON "Diary" ("Date");

INSERT INTO "Guide Info" VALUES ('Your Guide Service', '100 Harbor Road', 'Lakeview', 'TN', '37000',
    '(555) 010-0100', 'guide@example.com', 'www.example.com');

INSERT INTO "Lakes Fished" VALUES ('Kentucky Lake'), ('Lake Barkley'), ('Dale Hollow Lake'), ('Percy Priest Lake'),
    ('Cumberland River'), ('Tennessee River');
INSERT INTO "Marinas" VALUES ('Main Street Boat Ramp'), ('Harbor Point Marina'), ('Cedar Creek Ramp'),
    ('Dam Tailwater Access'), ('State Park Marina');
INSERT INTO "Trip Type" VALUES ('Half Day'), ('Full Day'), ('Evening Trip'), ('Night Fishing'), ('Fly Fishing'),
    ('Ice Fishing');
INSERT INTO "Trip Rates" VALUES ('150.00'), ('250.00'), ('300.00'), ('350.00'), ('450.00');
INSERT INTO "Deposits" VALUES ('50.00'), ('75.00'), ('100.00'), ('150.00');
INSERT INTO "Species" VALUES ('Largemouth Bass'), ('Smallmouth Bass'), ('Striper'), ('Crappie'), ('Walleye'),
    ('Catfish'), ('Rainbow Trout'), ('Bluegill');
INSERT INTO "Lures" VALUES ('Plastic Worm'), ('Crankbait'), ('Spinnerbait'), ('Jig and Pig'), ('Topwater Popper'),
    ('Live Shiner'), ('Nightcrawler'), ('Minnow');
INSERT INTO "Lure Color" VALUES ('Black'), ('White'), ('Chartreuse'), ('Watermelon'), ('Green Pumpkin'),
    ('Red Shad'), ('Silver'), ('Firetiger');

INSERT INTO "Phone" ("Name", "Address", "City", "State", "Zip Code", "Home Telephone Number",
    "Work Telephone Number", "Mobile Phone Number", "Email", "Remarks")
    VALUES ('Sample Client', '12 Elm Street', 'Lakeview', 'TN', '37000', '(555) 010-0111', '', '',
    'client@example.com', 'Replace this sample contact with your own clients.');
INSERT INTO "Booking" ("Date", "Lake", "Name", "Address", "City", "State", "ZipCode", "Telephone", "Email",
    "Type", "Meet At", "Total Charge", "Deposit Amount", "Deposit Received", "Paid By", "Balance Due", "Notes")
    VALUES (date('now', 'localtime'), 'Kentucky Lake', 'Sample Client', '12 Elm Street', 'Lakeview', 'TN', '37000',
    '(555) 010-0111', 'client@example.com', 'Full Day', 'Harbor Point Marina', '250.00', '50.00',
    date('now', 'localtime'), 'Cash', '200.00', 'A sample booking: edit it or add your own.');
INSERT INTO "Reminder" VALUES (date('now', 'localtime'), 'Check the boat trailer lights and tire pressure.');
INSERT INTO "Rods" VALUES ('', '', 'Spinning', '', '', '', '6 ft 6 in', '');
INSERT INTO "Boat" VALUES ('My Boat', '', '', 'My Motor', '', '');
INSERT INTO "Equipment" VALUES ('Depth Finder', '', '', '', '', '');
INSERT INTO "Patterns" ("Lake", "Month", "Pattern") VALUES ('Kentucky Lake', 'May',
    'Shad spawn: fish spinnerbaits along the rip-rap at first light.');
INSERT INTO "Diary" VALUES (date('now', 'localtime'), 'My first log page', 'Write about the day on the water here.');
