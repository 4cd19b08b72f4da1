/*
 * Inventory ledger: keeps stock levels per item and reports shortages.
 */
package org.example.ledger;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * A ledger of stock movements.
 *
 * @author ledger team
 * @since 1.2
 */
public final class Ledger implements Comparable<Ledger> {
    private static final int DEFAULT_CAPACITY = 0x40;
    private static final long MAX_UNITS = 1_000_000L;
    private static final double WARN_RATIO = .25;
    private static final char SEPARATOR = '\t';

    private final String name;
    private final Map<String, Integer> stock = new HashMap<>(DEFAULT_CAPACITY);
    private transient int revision;
    protected volatile boolean closed = false;

    public Ledger(String name) {
        if (name == null || name.isEmpty()) {
            throw new IllegalArgumentException("name must not be empty");
        }
        this.name = name;
    }

    /** Adds units of an item; returns the new level. */
    public synchronized int receive(String item, int units) {
        assert units >= 0 : "negative receipt";
        int level = stock.getOrDefault(item, 0) + units;
        if (level > MAX_UNITS) {
            level = (int) MAX_UNITS;
        }
        stock.put(item, level);
        revision++;
        return level;
    }

    public synchronized boolean issue(String item, int units) {
        Integer level = stock.get(item);
        if (level == null || level < units) {
            return false; // not enough on hand
        }
        stock.put(item, level - units);
        revision += 1;
        return true;
    }

    public List<String> shortages(int threshold) {
        List<String> result = new ArrayList<>();
        for (Map.Entry<String, Integer> e : stock.entrySet()) {
            int level = e.getValue();
            if (level < threshold * WARN_RATIO && !closed) {
                result.add(e.getKey() + SEPARATOR + level);
            }
        }
        return result;
    }

    static int checksum(byte[] data) {
        int sum = 0xFFFF;
        for (int i = 0; i < data.length; i++) {
            sum ^= data[i] & 0xff;
            sum = (sum << 3) | (sum >>> 13);
        }
        return sum & 0x7fff;
    }

    @Override
    public int compareTo(Ledger other) {
        return name.compareTo(other.name);
    }

    @Override
    public String toString() {
        StringBuilder sb = new StringBuilder("Ledger[\"").append(name).append("\"]");
        switch (revision % 3) {
            case 0:
                sb.append(" (fresh)");
                break;
            default:
                sb.append(" rev ").append(revision);
        }
        return sb.toString();
    }

    public static void main(String... args) throws Exception {
        Ledger ledger = new Ledger("main");
        ledger.receive("bolts", 120);
        ledger.receive("nuts", 8);
        ledger.issue("bolts", 30);
        /* report anything below 40 units */
        for (String line : ledger.shortages(40)) {
            System.out.println(line);
        }
        System.out.printf("checksum %d%n", checksum(new byte[] {1, 2, 3}));
    }
}
